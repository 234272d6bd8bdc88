#include "GifWriter.h"

#include <QHash>

#include <array>
#include <cstdint>
#include <vector>

namespace {

void putWord(QByteArray& out, int value) {
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first and cuts the stream into the
// sub-blocks of at most 255 bytes that the format wants.
class CodeStream {
public:
    void write(int code, int width) {
        m_bits |= std::uint32_t(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.push_back(std::uint8_t(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    void finishInto(QByteArray& out) {
        if (m_count > 0)
            m_bytes.push_back(std::uint8_t(m_bits & 0xff));
        for (std::size_t at = 0; at < m_bytes.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, m_bytes.size() - at);
            out.append(char(n));
            out.append(reinterpret_cast<const char*>(m_bytes.data() + at), qsizetype(n));
        }
        out.append(char(0));
    }

private:
    std::uint32_t m_bits = 0;
    int m_count = 0;
    std::vector<std::uint8_t> m_bytes;
};

// Variable-width LZW as the format defines it: a clear code first, the table restarted
// when it reaches 4096 entries, an end code last.
void compress(const std::vector<std::uint8_t>& indices, int minCodeSize, QByteArray& out) {
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    constexpr int kMaxCode = 4095;

    QHash<std::uint32_t, int> table; // (prefix code << 8 | next index) -> code
    int codeSize = minCodeSize + 1;
    int lastCode = endCode;
    CodeStream stream;
    stream.write(clearCode, codeSize);

    int current = -1;
    for (std::uint8_t index : indices) {
        if (current < 0) {
            current = index;
            continue;
        }
        const std::uint32_t key = (std::uint32_t(current) << 8) | index;
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            current = *found;
            continue;
        }
        stream.write(current, codeSize);
        table.insert(key, ++lastCode);
        if (lastCode >= (1 << codeSize))
            ++codeSize;
        if (lastCode == kMaxCode) {
            stream.write(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        current = index;
    }
    if (current >= 0)
        stream.write(current, codeSize);
    stream.write(endCode, codeSize);
    out.append(char(minCodeSize));
    stream.finishInto(out);
}

} // namespace

QByteArray GifWriter::encode(const QList<Frame>& frames) {
    if (frames.isEmpty())
        return {};
    const QSize size = frames.first().image.size();

    // Index 0 is transparent; the others are the opaque colours in order of appearance.
    QList<QRgb> colours{qRgb(0, 0, 0)};
    QHash<QRgb, int> indexOf;
    std::vector<std::vector<std::uint8_t>> indexed;
    for (const Frame& frame : frames) {
        if (frame.image.size() != size)
            return {};
        const QImage image = frame.image.convertToFormat(QImage::Format_ARGB32);
        std::vector<std::uint8_t> pixels;
        pixels.reserve(std::size_t(size.width() * size.height()));
        for (int y = 0; y < size.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if (qAlpha(line[x]) < kAlphaThreshold) {
                    pixels.push_back(0);
                    continue;
                }
                const QRgb colour = line[x] | 0xff000000u;
                auto it = indexOf.find(colour);
                if (it == indexOf.end()) {
                    if (colours.size() == 256)
                        return {};
                    it = indexOf.insert(colour, int(colours.size()));
                    colours.append(colour);
                }
                pixels.push_back(std::uint8_t(*it));
            }
        }
        indexed.push_back(std::move(pixels));
    }

    int tableBits = 1;
    while ((1 << tableBits) < colours.size())
        ++tableBits;
    const int minCodeSize = std::max(2, tableBits);

    QByteArray out("GIF89a");
    putWord(out, size.width());
    putWord(out, size.height());
    out.append(char(0x80 | 0x70 | (tableBits - 1))); // global table, 8-bit colour resolution
    out.append(char(0));                             // background colour index
    out.append(char(0));                             // square pixels
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }

    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    putWord(out, 0);
    out.append(char(0));

    for (std::size_t i = 0; i < indexed.size(); ++i) {
        // Graphic control: restore to background after the frame, index 0 transparent.
        out.append("\x21\xf9\x04", 3);
        out.append(char((2 << 2) | 1));
        putWord(out, frames[qsizetype(i)].delayCentiseconds);
        out.append(char(0));
        out.append(char(0));

        out.append(char(0x2c));
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, size.width());
        putWord(out, size.height());
        out.append(char(0)); // no local table, not interlaced
        compress(indexed[i], minCodeSize, out);
    }
    out.append(char(0x3b));
    return out;
}
