/*
 * Parses a boosted LBP cascade from XML into a window size, feature cells, stumps and stages, and
 * loads one built-in cascade from a Qt resource. A single pass over the XML keeps a stack of open
 * element names, so a few elements are read only under the parent they are expected in. Each
 * stageThreshold opens a stage that starts at the current stump count. Each later internalNodes
 * element appends a stump and widens that stage, and the leafValues after it fill that stump's two
 * leaves. Any parse or range failure returns an empty cascade that carries only an error message.
 */
#include "lbpcascade.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

namespace veldra {

namespace {

// Collapses runs of spaces and newlines first, so " 0 -1\n 5 " gives "0", "-1", "5".
QStringList numbers(const QString& text)
{
    return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

LbpCascade LbpCascade::fromXml(const QByteArray& xml)
{
    LbpCascade cascade;
    QXmlStreamReader reader(xml);
    QStringList path;
    QString featureType;
    // Everything parsed so far is discarded; the returned cascade has no stages, so isValid() is
    // false.
    const auto fail = [&](const QString& why) {
        LbpCascade failed;
        failed.m_error = why;
        return failed;
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        const QString parent = path.isEmpty() ? QString() : path.last();
        path.append(name);
        if (parent == QLatin1String("cascade")
            && (name == QLatin1String("width") || name == QLatin1String("height")
                || name == QLatin1String("featureType"))) {
            // readElementText consumes the element's end tag, so the loop never sees it; each
            // branch that reads text pops the path itself.
            const QString text = reader.readElementText().trimmed();
            path.removeLast();
            if (name == QLatin1String("featureType"))
                featureType = text;
            else
                (name == QLatin1String("width") ? cascade.m_windowWidth : cascade.m_windowHeight)
                    = text.toInt();
        } else if (name == QLatin1String("stageThreshold")) {
            bool ok = false;
            const float threshold = reader.readElementText().trimmed().toFloat(&ok);
            path.removeLast();
            if (!ok)
                return fail(QStringLiteral("bad stage threshold"));
            // With 12 stumps already read, the new stage is {12, 0, threshold}; the stumps that
            // follow raise its count.
            cascade.m_stages.push_back({ int(cascade.m_stumps.size()), 0, threshold });
        } else if (name == QLatin1String("internalNodes")) {
            const QStringList values = numbers(reader.readElementText());
            path.removeLast();
            // left, right, feature index and the eight words of the code set:
            // a stump; deeper trees are not supported.
            if (values.size() != 11 || cascade.m_stages.empty())
                return fail(QStringLiteral("only stumps of LBP features are supported"));
            Stump stump {};
            bool ok = true;
            stump.feature = values[2].toInt(&ok);
            for (int i = 0; i < 8 && ok; ++i)
                stump.codes[size_t(i)] = std::uint32_t(values[3 + i].toInt(&ok));
            if (!ok)
                return fail(QStringLiteral("bad stump"));
            cascade.m_stumps.push_back(stump);
            ++cascade.m_stages.back().count;
        } else if (name == QLatin1String("leafValues")) {
            const QStringList values = numbers(reader.readElementText());
            path.removeLast();
            bool ok0 = false, ok1 = false;
            if (values.size() != 2 || cascade.m_stumps.empty())
                return fail(QStringLiteral("bad leaf values"));
            // The leaves go to the most recent stump, so a leafValues element must follow its own
            // internalNodes.
            cascade.m_stumps.back().leaf[0] = values[0].toFloat(&ok0);
            cascade.m_stumps.back().leaf[1] = values[1].toFloat(&ok1);
            if (!ok0 || !ok1)
                return fail(QStringLiteral("bad leaf values"));
        } else if (name == QLatin1String("rect") && parent == QLatin1String("_")) {
            const QStringList values = numbers(reader.readElementText());
            path.removeLast();
            if (values.size() != 4)
                return fail(QStringLiteral("bad feature rectangle"));
            cascade.m_features.push_back(
                { values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt() });
        }
    }
    if (reader.hasError())
        return fail(reader.errorString());
    if (featureType != QLatin1String("LBP"))
        return fail(QStringLiteral("not an LBP cascade"));
    // Three pixels is the least window that fits a 3 x 3 grid of one-pixel cells.
    if (cascade.m_windowWidth < 3 || cascade.m_windowHeight < 3 || cascade.m_stages.empty())
        return fail(QStringLiteral("no window size or no stages"));
    for (const Cell& c : cascade.m_features) {
        // The grid spans three cells each way, so x = 4 with width 6 needs a window at least 22
        // wide.
        if (c.x < 0 || c.y < 0 || c.width < 1 || c.height < 1
            || c.x + 3 * c.width > cascade.m_windowWidth
            || c.y + 3 * c.height > cascade.m_windowHeight)
            return fail(QStringLiteral("feature outside the window"));
    }
    for (const Stump& s : cascade.m_stumps) {
        if (s.feature < 0 || size_t(s.feature) >= cascade.m_features.size())
            return fail(QStringLiteral("stump refers to a missing feature"));
    }
    return cascade;
}

const LbpCascade& LbpCascade::frontalFace()
{
    // The lambda runs once, on the first call. A missing resource or bad XML is cached as an
    // invalid cascade, and later calls do not retry.
    static const LbpCascade cascade = [] {
        QFile file(QStringLiteral(":/cascades/frontalface-lbp.xml"));
        if (!file.open(QIODevice::ReadOnly)) {
            LbpCascade missing;
            missing.m_error = QStringLiteral("face cascade resource missing");
            return missing;
        }
        return fromXml(file.readAll());
    }();
    return cascade;
}

} // namespace veldra
