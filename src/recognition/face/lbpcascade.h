#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace veldra {

// A boosted cascade of local-binary-pattern stumps as trained by OpenCV's
// cascade trainer (its XML storage format, featureType LBP, stumps only).
// Each feature is a 3 x 3 grid of equal cells; its code has one bit per outer
// cell telling whether that cell's sum is at least the centre's.
class LbpCascade
{
public:
    struct Cell
    {
        int x, y, width, height; // one cell of the grid, in window pixels
    };
    struct Stump
    {
        int feature;
        std::array<std::uint32_t, 8> codes; // the 256 codes that take the first leaf
        float leaf[2];
    };
    struct Stage
    {
        int first, count; // stumps
        float threshold;
    };

    // Parses the XML; on failure the cascade is empty and error() says why.
    static LbpCascade fromXml(const QByteArray& xml);

    // The frontal-face cascade kept with the program.
    static const LbpCascade& frontalFace();

    bool isValid() const { return !m_stages.empty(); }
    QString error() const { return m_error; }
    int windowWidth() const { return m_windowWidth; }
    int windowHeight() const { return m_windowHeight; }
    const std::vector<Cell>& features() const { return m_features; }
    const std::vector<Stump>& stumps() const { return m_stumps; }
    const std::vector<Stage>& stages() const { return m_stages; }

private:
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    std::vector<Cell> m_features;
    std::vector<Stump> m_stumps;
    std::vector<Stage> m_stages;
    QString m_error;
};

} // namespace veldra
