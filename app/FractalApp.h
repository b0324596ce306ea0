// The application object: every setting, the count image of the last run, its workers and the
// progress timer. The members that face windows and dialogs are defined in ui/.
#pragma once

#include "app/RunController.h"
#include "app/RunGeometry.h"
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
    // The region of the next run, always with min <= max on each axis (SetRegion).
    PlaneRegion m_region;
    BOOL m_bInversion = 0;
    BOOL m_bShowGuides = 0;
    // The circle of the next inverted run, and the ratio the inversion command last took.
    InversionCircle m_circle;
    double m_invRatio = 0.1;
    // The count image of the last run with its workers, stopped with a pause of 10 ms after each
    // worker's quit message. Only the main thread touches it.
    RunController m_run{10};
    // The workers of the current run, one per band in band order, as the run control holds them.
    const std::vector<CWinThreadCalc*>& m_workers = m_run.Workers();
    // The settings of the current run and of the last finished one.
    CRunRecord m_runRecord;

    DECLARE_MESSAGE_MAP()
};

// The one application object, as its windows and timer reach it.
CFractalApp* GetFractalApp();
