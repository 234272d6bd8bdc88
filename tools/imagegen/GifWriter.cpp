/*
 * Encodes equal-sized frames into one looping GIF held in memory, using giflib. encode first turns
 * every pixel of every frame into an index into one colour table shared by all frames, with index
 * 0 reserved for transparency. It then writes the screen descriptor carrying that table, a looping
 * extension, and for each frame a graphics control block followed by a full-size image. appendTo
 * collects giflib's output into the QByteArray passed as user data. Every failed check returns an
 * empty array, and the deleters close the file and free the map on those early returns.
 */
#include "GifWriter.h"

#include <QHash>

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// This is giflib's output callback; UserData is the QByteArray given to EGifOpen, and returning
// length reports every byte as written.
int appendTo(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return length;
}

struct CloseGif {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, CloseGif>;

struct FreeColourMap {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, FreeColourMap>;

} // namespace

QByteArray GifWriter::encode(const QList<Frame>& frames) {
    if (frames.isEmpty())
        return {};
    const QSize size = frames.first().image.size();

    // Index 0 is transparent; the others are the opaque colours in order of appearance.
    QList<QRgb> colours{qRgb(0, 0, 0)};
    QHash<QRgb, int> indexOf;
    std::vector<std::vector<GifPixelType>> indexed;
    for (const Frame& frame : frames) {
        // A frame whose size differs from the first one's makes the whole result empty.
        if (frame.image.size() != size)
            return {};
        const QImage image = frame.image.convertToFormat(QImage::Format_ARGB32);
        std::vector<GifPixelType> pixels;
        pixels.reserve(std::size_t(size.width() * size.height()));
        for (int y = 0; y < size.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if (qAlpha(line[x]) < kAlphaThreshold) {
                    pixels.push_back(0);
                    continue;
                }
                // Alpha is forced to 255, so 0x80ff0000 and 0xffff0000 share the single entry
                // 0xffff0000.
                const QRgb colour = line[x] | 0xff000000u;
                auto it = indexOf.find(colour);
                if (it == indexOf.end()) {
                    // The table already holds 256 entries, counting transparent index 0, so a
                    // 256th opaque colour cannot fit.
                    if (colours.size() == 256)
                        return {};
                    it = indexOf.insert(colour, int(colours.size()));
                    colours.append(colour);
                }
                pixels.push_back(GifPixelType(*it));
            }
        }
        indexed.push_back(std::move(pixels));
    }

    // The global table, padded with black to a power of two.
    const int tableSize = 1 << GifBitSize(int(colours.size()));
    std::vector<GifColorType> entries(std::size_t(tableSize), GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < colours.size(); ++i)
        entries[std::size_t(i)] = {GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])),
                                   GifByteType(qBlue(colours[i]))};
    const ColourMap table(GifMakeMapObject(tableSize, entries.data()));

    QByteArray out;
    int error = 0;
    // out is declared before gif, so gif is destroyed first and never writes into a destroyed
    // array.
    GifFile gif(EGifOpen(&out, appendTo, &error));
    if (!gif || !table)
        return {};
    EGifSetGifVersion(gif.get(), true);
    // 8-bit colour resolution, background colour index 0.
    if (EGifPutScreenDesc(gif.get(), size.width(), size.height(), 8, 0, table.get()) != GIF_OK)
        return {};

    // Loop for ever.
    const GifByteType loopForever[] = {1, 0, 0};
    // The data sub-block {1, 0, 0} is sub-block id 1 followed by a little-endian loop count of 0,
    // which means endless looping.
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), sizeof loopForever, loopForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif.get()) != GIF_OK)
        return {};

    for (std::size_t i = 0; i < indexed.size(); ++i) {
        // Restore to background after the frame, index 0 transparent.
        GraphicsControlBlock control{};
        // Clearing to the background keeps the previous frame from showing through this frame's
        // transparent pixels.
        control.DisposalMode = DISPOSE_BACKGROUND;
        control.UserInputFlag = false;
        control.DelayTime = frames[qsizetype(i)].delayCentiseconds;
        control.TransparentColor = 0;
        GifByteType extension[4];
        const auto length = int(EGifGCBToExtension(&control, extension));
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_OK ||
            EGifPutImageDesc(gif.get(), 0, 0, size.width(), size.height(), false, nullptr) !=
                GIF_OK ||
            EGifPutLine(gif.get(), indexed[i].data(), int(indexed[i].size())) != GIF_OK)
            return {};
    }

    // Closing writes the trailer.
    if (EGifCloseFile(gif.release(), &error) != GIF_OK)
        return {};
    return out;
}
