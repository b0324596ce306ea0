// Linear light: the sRGB table against exactly rounded values, and the block means against a
// straightforward evaluation with the C library's pow.
#include "color/LinearLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// round(L(v) x 2^32), halves up, for the sRGB curve L, computed with 60-digit decimal arithmetic.
// The nearest any entry comes to a half is 0.002 units (v = 155).
const std::uint64_t kExactLinear[256] = {
    0u,          1303638u,    2607277u,    3910915u,    5214554u,    6518192u,    7821831u,    9125469u,
    10429108u,   11732746u,   13036385u,   14373262u,   15790479u,   17286028u,   18861100u,   20516859u,
    22254445u,   24074974u,   25979540u,   27969217u,   30045058u,   32208097u,   34459351u,   36799819u,
    39230483u,   41752310u,   44366252u,   47073245u,   49874213u,   52770066u,   55761699u,   58849999u,
    62035836u,   65320072u,   68703557u,   72187129u,   75771618u,   79457840u,   83246606u,   87138715u,
    91134956u,   95236110u,   99442951u,   103756241u,  108176738u,  112705190u,  117342336u,  122088910u,
    126945637u,  131913236u,  136992419u,  142183890u,  147488347u,  152906483u,  158438983u,  164086527u,
    169849787u,  175729433u,  181726125u,  187840520u,  194073270u,  200425020u,  206896410u,  213488075u,
    220200647u,  227034750u,  233991006u,  241070029u,  248272432u,  255598822u,  263049800u,  270625965u,
    278327911u,  286156228u,  294111500u,  302194310u,  310405235u,  318744849u,  327213722u,  335812420u,
    344541505u,  353401536u,  362393069u,  371516656u,  380772844u,  390162179u,  399685202u,  409342452u,
    419134464u,  429061771u,  439124900u,  449324378u,  459660727u,  470134468u,  480746117u,  491496188u,
    502385193u,  513413639u,  524582032u,  535890876u,  547340670u,  558931911u,  570665096u,  582540715u,
    594559259u,  606721216u,  619027069u,  631477301u,  644072393u,  656812822u,  669699062u,  682731588u,
    695910869u,  709237375u,  722711571u,  736333921u,  750104887u,  764024929u,  778094504u,  792314068u,
    806684075u,  821204974u,  835877217u,  850701250u,  865677518u,  880806466u,  896088534u,  911524162u,
    927113788u,  942857848u,  958756776u,  974811004u,  991020962u,  1007387080u, 1023909783u, 1040589497u,
    1057426646u, 1074421652u, 1091574933u, 1108886910u, 1126357997u, 1143988612u, 1161779166u, 1179730072u,
    1197841741u, 1216114580u, 1234548998u, 1253145399u, 1271904188u, 1290825768u, 1309910540u, 1329158903u,
    1348571255u, 1368147994u, 1387889515u, 1407796211u, 1427868476u, 1448106700u, 1468511273u, 1489082583u,
    1509821018u, 1530726963u, 1551800803u, 1573042920u, 1594453697u, 1616033513u, 1637782748u, 1659701780u,
    1681790986u, 1704050740u, 1726481418u, 1749083392u, 1771857033u, 1794802713u, 1817920800u, 1841211663u,
    1864675669u, 1888313183u, 1912124571u, 1936110195u, 1960270418u, 1984605602u, 2009116106u, 2033802290u,
    2058664511u, 2083703126u, 2108918492u, 2134310962u, 2159880891u, 2185628631u, 2211554533u, 2237658948u,
    2263942226u, 2290404715u, 2317046762u, 2343868714u, 2370870917u, 2398053714u, 2425417449u, 2452962464u,
    2480689102u, 2508597703u, 2536688606u, 2564962150u, 2593418673u, 2622058511u, 2650882000u, 2679889476u,
    2709081272u, 2738457722u, 2768019157u, 2797765909u, 2827698309u, 2857816685u, 2888121368u, 2918612683u,
    2949290960u, 2980156522u, 3011209697u, 3042450808u, 3073880179u, 3105498132u, 3137304990u, 3169301073u,
    3201486702u, 3233862197u, 3266427875u, 3299184056u, 3332131055u, 3365269190u, 3398598775u, 3432120126u,
    3465833556u, 3499739379u, 3533837907u, 3568129451u, 3602614323u, 3637292833u, 3672165290u, 3707232003u,
    3742493280u, 3777949427u, 3813600753u, 3849447561u, 3885490158u, 3921728847u, 3958163933u, 3994795718u,
    4031624505u, 4068650595u, 4105874288u, 4143295886u, 4180915687u, 4218733990u, 4256751094u, 4294967296u,
};

// White is exactly 2^32, one more than 32 bits can hold, so the values are compared as 64-bit
// numbers. The comparison has no tolerance: an entry off by one unit fails.
TEST(LinearLight, TableIsTheExactlyRoundedCurve) {
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(SrgbToLinear(static_cast<std::uint8_t>(v)), kExactLinear[v]) << "v " << v;
}

// The colour a block of k x k sub-rows averages to, column block 0.
ColorValue Average(const std::vector<std::vector<ColorValue>>& rows, int k, int width, int column) {
    // The pointers borrow the data of the rows, which must stay alive and unresized until
    // AverageLinear returns. There must be k rows, each at least k x width colours long.
    std::vector<const ColorValue*> pRows;
    for (const std::vector<ColorValue>& row : rows)
        pRows.push_back(row.data());
    // The filler has a nonzero top byte, which no expected colour has, so a column left unwritten
    // fails the comparison.
    std::vector<ColorValue> out(static_cast<size_t>(width), 0xDEADBEEF);
    AverageLinear(pRows.data(), k, width, out.data());
    return out[static_cast<size_t>(column)];
}

// The curve rises strictly, so the value nearest to the light of a single colour is that colour
// itself. Decoding and encoding again must lose nothing except the top byte.
TEST(LinearLight, OneByOneBlocksKeepTheColour) {
    std::mt19937 random(2027);
    std::vector<ColorValue> row(300);
    // The generator yields 32 bits, so the top bytes are random as well; the mask in the
    // comparison requires them to come out as zero.
    for (ColorValue& c : row)
        c = static_cast<ColorValue>(random());
    row[0] = 0xFFFFFFFF; // an inverted table's black
    row[1] = 0x00000000;
    const ColorValue* pRows[] = {row.data()};
    std::vector<ColorValue> out(row.size());
    AverageLinear(pRows, 1, static_cast<int>(row.size()), out.data());
    for (size_t j = 0; j < row.size(); ++j)
        ASSERT_EQ(out[j], row[j] & 0xFFFFFF) << "column " << j;
}

TEST(LinearLight, UniformBlocksKeepTheirColour) {
    // The squares of 2 and 16 are powers of two, while 3 divides the sum by 9. A mean of equal
    // values must still come back to the same value after that division.
    for (int k : {2, 3, 16}) {
        // Red counts up and green counts down. Blue is 7 x v mod 256, which also meets each value
        // once because 7 is odd; v = 37 gives 259 - 256 = 3. The three channels thus mostly
        // differ, and a mix-up between them shows.
        for (int v = 0; v < 256; ++v) {
            // Every channel value once, with the top byte set as brightness inversion sets it.
            const ColorValue c =
                0xFF000000u | static_cast<ColorValue>(v << 16 | (255 - v) << 8 | (v * 7) % 256);
            // The rows are two blocks wide and the second block is the one checked, so the step of
            // k colours from one output column to the next is covered too.
            const std::vector<std::vector<ColorValue>> rows(
                static_cast<size_t>(k), std::vector<ColorValue>(static_cast<size_t>(2 * k), c));
            ASSERT_EQ(Average(rows, k, 2, 1), c & 0xFFFFFF) << "k " << k << " v " << v;
        }
    }
}

// Half black and half white is half the light, which sRGB encodes as 187.5: 188 lies nearer in
// linear light. A single lit sub-point of 16 x 16 is the light 0.0039, nearest to that of 13
// (0.0040; 12 gives 0.0037). Top bytes never count.
TEST(LinearLight, WorkedBlocks) {
    // In the units of the table half the light is 2147483648. Entry 187 is 2134310962, which is
    // 13172686 away, and entry 188 is 2159880891, which is 12397243 away, so 188 = 0xBC wins.
    EXPECT_EQ(Average({{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}}, 2, 1, 0), 0xBCBCBCu);
    EXPECT_EQ(Average({{0xFF000000, 0x00FFFFFF}, {0xFFFFFFFF, 0xFF000000}}, 2, 1, 0), 0xBCBCBCu);
    std::vector<std::vector<ColorValue>> rows(16, std::vector<ColorValue>(16, 0));
    // Only red is lit, so the other channels must stay 0. The mean is 2^32 / 256 = 16777216, which
    // lies 508812 from entry 13 and 986737 from entry 12.
    rows[5][9] = 0xFF0000;
    EXPECT_EQ(Average(rows, 16, 1, 0), 0x0D0000u);
}

// The same rule written plainly with doubles: decode with pow, take the mean, and pick the 8-bit
// value whose decoded light is nearest.
double PlainDecode(int v) {
    const double c = v / 255.0;
    // The sRGB curve changes from its straight part to the power at 0.04045, which is 10.3 in
    // 8-bit steps. The integer test at 10 therefore splits the values in the same place.
    return v <= 10 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Tries all 256 values instead of inverting the curve, so the rule of the nearest light is applied
// directly and no rounding of an encoded value comes in.
int PlainNearest(double mean) {
    // Filled on the first call and kept, since pow would otherwise run again for each candidate of
    // each channel.
    static const std::vector<double> s_decoded = [] {
        std::vector<double> decoded(256);
        for (int v = 0; v < 256; ++v)
            decoded[static_cast<size_t>(v)] = PlainDecode(v);
        return decoded;
    }();
    // The candidates rise and the comparison accepts equality, so when two values are equally near
    // the larger one is kept.
    int best = 0;
    for (int v = 1; v < 256; ++v)
        if (std::fabs(s_decoded[static_cast<size_t>(v)] - mean) <=
            std::fabs(s_decoded[static_cast<size_t>(best)] - mean))
            best = v;
    return best;
}

TEST(LinearLight, RandomBlocksMatchAPlainEvaluation) {
    std::mt19937 random(20261220);
    // The sizes mix powers of two with 3 and 7, whose squares 9 and 49 do not divide evenly in
    // binary.
    for (int k : {2, 3, 4, 7, 16}) {
        const int width = 40;
        for (int round = 0; round < 5; ++round) {
            std::vector<std::vector<ColorValue>> rows(static_cast<size_t>(k));
            for (std::vector<ColorValue>& row : rows) {
                row.resize(static_cast<size_t>(k * width));
                for (ColorValue& c : row)
                    c = static_cast<ColorValue>(random());
            }
            // The pointers are collected only after all rows have their final length, because
            // resizing a row can move its data.
            std::vector<const ColorValue*> pRows;
            for (const std::vector<ColorValue>& row : rows)
                pRows.push_back(row.data());
            std::vector<ColorValue> out(static_cast<size_t>(width));
            AverageLinear(pRows.data(), k, width, out.data());
            for (int j = 0; j < width; ++j) {
                ColorValue expected = 0;
                // Each channel is averaged on its own over the k x k sub-points of the block. With
                // k = 7, column 3 takes the colours 21 to 27 of each of the 7 rows.
                for (int shift : {16, 8, 0}) {
                    double sum = 0.0;
                    for (const std::vector<ColorValue>& row : rows)
                        for (int s = 0; s < k; ++s)
                            sum += PlainDecode(
                                static_cast<int>((row[static_cast<size_t>(j * k + s)] >> shift) & 0xFF));
                    // The mean is taken of the light and encoded only afterwards. Averaging the
                    // 8-bit values themselves would put half black, half white at 127 or 128
                    // instead of 188.
                    expected |= static_cast<ColorValue>(PlainNearest(sum / (k * k))) << shift;
                }
                // Only the three channels are ever set in the expected colour, so this also
                // requires a zero top byte from inputs whose top bytes are random.
                ASSERT_EQ(out[static_cast<size_t>(j)], expected) << "k " << k << " column " << j;
            }
        }
    }
}

} // namespace
