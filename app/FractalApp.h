// The application object: every setting, the count image of the last run, its workers and the
// progress timer. The members that face windows and dialogs are defined in ui/.
#pragma once

#include "app/RunRecord.h"
#include "platform/App.h"
#include "platform/Timer.h"

#include <cstdint>
#include <vector>

class CWinThreadCalc;
class CCmdUI;

// The resolutions the quality commands choose: points on the long side of the count image.
inline constexpr std::int32_t kResolutionLow = 300;
inline constexpr std::int32_t kResolutionNormal = 1000;
inline constexpr std::int32_t kResolutionHigh = 2000;

class CFractalApp : public CWinApp {
public:
    CFractalApp();
    ~CFractalApp() override;

    BOOL InitInstance() override; // ui/: creates and shows the main frame

    // Settings and results, read by the windows.
    void SetRegion(double x1, double y1, double x2, double y2);
    void GetRegion(double& xMin, double& yMin, double& xMax, double& yMax) const;
    void GetImageSize(int& width, int& height) const;
    void GetColorSettings(int& palette, int& invertBrightness, int& reverseOrder) const;
    // Cell k of the count image, read with one relaxed atomic load (workers may be writing it).
    std::int32_t GetCount(int k) const;
    BOOL AreGuidesVisible() const;

    // Run control (app/FractalAppRun.cpp).
    void OnCalcStart();
    void StartRun();
    void StopWorkers();
    void OnProgressTimer();
    static void ProgressTimerProc(HWND hWnd, UINT message, UINT_PTR idEvent, DWORD dwTime);

    // Commands with dialogs (ui/).
    void OnAppAbout();
    void OnCalcInvert();
    void OnSetRegion();
    void OnSetColor();
    void OnQualityHigh();
    void OnQualityLow();
    void OnQualityNormal();
    void OnUpdateQualityHigh(CCmdUI* pCmdUI);
    void OnUpdateQualityLow(CCmdUI* pCmdUI);
    void OnUpdateQualityNormal(CCmdUI* pCmdUI);

    // The finished picture to a file and to a command line (ui/).
    void OnFileSavePicture();
    void OnFileCopyCommandLine();
    void OnUpdateFileSavePicture(CCmdUI* pCmdUI);
    void OnUpdateFileCopyCommandLine(CCmdUI* pCmdUI);

    std::int32_t m_nLayoutSerial = 0;
    std::int32_t m_nImageSerial = 0;
    std::int32_t m_nPalette = 0;
    BOOL m_bInvertBrightness = 0;
    BOOL m_bReverseOrder = 0;
    std::int32_t m_nResolution = kResolutionNormal;
    std::uint32_t m_nTimerId = 0;
    std::int32_t m_nThreads = 0;
    // The count image, owned here: m_nWidth x m_nHeight cells, row 0 at m_yMin. Freed only after
    // every worker of its run has ended.
    std::int32_t* m_pCounts = nullptr;
    double m_xMin = -2.0;
    double m_yMin = -2.0;
    double m_xMax = 2.0;
    double m_yMax = 2.0;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    BOOL m_bInversion = 0;
    BOOL m_bShowGuides = 0;
    double m_xCenter = 0.0;
    double m_yCenter = 0.0;
    double m_r2 = 1.0;
    double m_invRatio = 0.1;
    // The workers of the current run, one per band in band order. Each belongs to its thread until
    // StopWorkers takes it back, to delete it once that thread has ended. Only the main thread
    // touches the array.
    std::vector<CWinThreadCalc*> m_workers;
    // The settings of the current run and of the last finished one.
    CRunRecord m_runRecord;

    DECLARE_MESSAGE_MAP()
};

// The one application object, as its windows and timer reach it.
CFractalApp* GetFractalApp();
