#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// Encodes frames of equal size into one looping GIF89a file with giflib. Pixels with an alpha below
// the threshold become the transparent colour; every other pixel is written opaque with its
// colour. The colour table is built from the frames; it must not exceed 255 colours, so the
// frames should be flat drawings (see Drawings' quantising helpers).
class GifWriter {
public:
    struct Frame {
        QImage image;          // any format; converted to ARGB32
        int delayCentiseconds; // time the frame stays on screen
    };

    static constexpr int kAlphaThreshold = 128;

    // Returns the file's bytes, or an empty array when the frames are empty, differ in size
    // or hold more than 255 colours.
    static QByteArray encode(const QList<Frame>& frames);
};
