/*
 * Encodes a QImage as a single-frame GIF89a byte array. toIndexed maps the picture to an 8-bit
 * palette, and EncodeGif writes the header, a 256-entry global colour table and one full-size
 * image, then LZW-compresses the indices. Codes pass through BitWriter, which packs them low bit
 * first into length-prefixed sub-blocks; finish must come after the last code.
 */
#include "tools/headerart/GifWriter.h"

#include <QHash>

namespace {

class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void put(int code, int width) {
        // Bits are packed least significant first. At most 7 bits are left over between calls and
        // codes are at most 12 wide, so the 32-bit accumulator cannot overflow.
        m_acc |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            byte(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void finish() {
        if (m_bits > 0)
            byte(char(m_acc & 0xFF));
        flushBlock();
        // A zero-length sub-block ends the image data.
        m_out.append('\0'); // block terminator
    }

private:
    void byte(char b) {
        m_block.append(b);
        // A sub-block's length is one byte, so it holds at most 255 data bytes.
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock() {
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }
    QByteArray& m_out;
    QByteArray m_block;
    quint32 m_acc = 0;
    int m_bits = 0;
};

void le16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Builds an exact palette when the picture has at most 256 colours; otherwise drops low bits of
// every channel until it has.
QImage toIndexed(const QImage& source) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    for (int drop = 0; drop < 8; ++drop) {
        // The shift is masked to one byte per channel; with drop 2 each channel keeps 0xFC. At
        // drop 7 only 8 colours remain, so the loop always ends with a fitting palette.
        const QRgb mask = qRgb(0xFF << drop & 0xFF, 0xFF << drop & 0xFF, 0xFF << drop & 0xFF);
        QHash<QRgb, int> index;
        QList<QRgb> palette;
        QImage out(rgb.size(), QImage::Format_Indexed8);
        bool fits = true;
        // The inner break leaves only the current row; testing fits here skips the remaining rows
        // before retrying with a coarser mask.
        for (int y = 0; y < rgb.height() && fits; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uchar* line = out.scanLine(y);
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb c = (in[x] & mask) | 0xFF000000;
                auto it = index.find(c);
                if (it == index.end()) {
                    if (palette.size() == 256) {
                        fits = false;
                        break;
                    }
                    it = index.insert(c, int(palette.size()));
                    palette.append(c);
                }
                line[x] = uchar(it.value());
            }
        }
        if (fits) {
            out.setColorTable(palette);
            return out;
        }
    }
    return rgb.convertToFormat(QImage::Format_Indexed8);
}

} // namespace

QByteArray EncodeGif(const QImage& source) {
    const QImage img = toIndexed(source);
    QList<QRgb> palette = img.colorTable();
    // Pads the table to the 256 entries declared in the header, with black for the unused ones.
    palette.resize(256, qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    le16(out, img.width());
    le16(out, img.height());
    out.append(char(0xF7)); // global colour table of 256 entries
    // Background colour index and pixel aspect ratio are both zero.
    out.append('\0');
    out.append('\0');
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    le16(out, 0);
    le16(out, 0);
    le16(out, img.width());
    le16(out, img.height());
    // No local colour table and no interlacing.
    out.append('\0');

    // Clear is 256, end of information is 257, so the first free code is 258 and codes start 9
    // bits wide.
    constexpr int minCode = 8, clear = 1 << minCode, eoi = clear + 1;
    out.append(char(minCode));
    BitWriter bits(out);
    QHash<quint32, int> dict;
    int next = eoi + 1, width = minCode + 1;
    bits.put(clear, width);
    int prefix = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const int k = line[x];
            if (prefix < 0) {
                prefix = k;
                continue;
            }
            // A prefix code is below 4096, so shifting it by 8 and adding the pixel gives a
            // distinct key for each string.
            const quint32 key = (quint32(prefix) << 8) | quint32(k);
            const auto it = dict.constFind(key);
            if (it != dict.cend()) {
                prefix = it.value();
                continue;
            }
            // The extended string is new: output the longest known match, remember the extension,
            // and start again from this pixel.
            bits.put(prefix, width);
            if (next < 4096) {
                dict.insert(key, next++);
                // With width 9, adding code 512 makes next 513, so later codes go out at 10 bits.
                if (next > (1 << width) && width < 12)
                    ++width;
            } else {
                // The table is full, so a clear code resets both sides to 9-bit codes.
                bits.put(clear, width);
                dict.clear();
                next = eoi + 1;
                width = minCode + 1;
            }
            prefix = k;
        }
    }
    // prefix is still -1 only when the image has no pixels.
    if (prefix >= 0)
        bits.put(prefix, width);
    bits.put(eoi, width);
    bits.finish();
    out.append(';');
    return out;
}
