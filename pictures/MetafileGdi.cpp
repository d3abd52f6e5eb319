// Windows metafiles drawn by the system's own metafile player into a bitmap.
#include "pictures/MetafileRenderer.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

#include <windows.h>

namespace {

// The largest side of a drawn metafile; larger ones are drawn smaller, in proportion.
constexpr int MaxSide = 4096;

int i16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

// The picture's rectangle in its own units and its size in pixels at 96 per inch: from the
// placeable header, else from the first window-extent record of a plain metafile.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0; // logical units
    int pixelsX = 0, pixelsY = 0;
    bool window = false; // the frame is set by the player, not by the metafile
};

Frame frameOf(const QByteArray& b) {
    Frame f;
    if (u32(b, 0) == 0x9AC6CDD7u) {
        const int inch = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + 14);
        f.left = i16(b, 6);
        f.top = i16(b, 8);
        f.width = i16(b, 10) - f.left;
        f.height = i16(b, 12) - f.top;
        if (inch > 0) {
            f.pixelsX = int(std::abs(qint64(f.width)) * 96 / inch);
            f.pixelsY = int(std::abs(qint64(f.height)) * 96 / inch);
        }
        f.window = true;
        return f;
    }
    for (qsizetype at = 18; at + 10 <= b.size();) {
        const quint32 words = u32(b, at);
        const int function =
            qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + at + 4);
        if (function == 0x020C) { // window extent: height, width
            f.pixelsY = std::abs(i16(b, at + 6));
            f.pixelsX = std::abs(i16(b, at + 8));
            return f;
        }
        if (function == 0 || words < 3)
            break;
        at += qsizetype(words) * 2;
    }
    return f;
}

} // namespace

bool CanRenderWindowsMetafile() {
    return true;
}

QImage RenderWindowsMetafile(const QByteArray& bytes) {
    if (!WindowsMetafileWellFormed(bytes))
        return QImage();
    const Frame f = frameOf(bytes);
    int width = f.pixelsX;
    int height = f.pixelsY;
    if (width <= 0 || height <= 0)
        return QImage();
    if (width > MaxSide || height > MaxSide) {
        const double scale = double(MaxSide) / std::max(width, height);
        width = std::max(1, int(width * scale));
        height = std::max(1, int(height * scale));
    }
    const qsizetype at = f.window ? 22 : 0;
    HMETAFILE metafile =
        SetMetaFileBitsEx(UINT(bytes.size() - at), reinterpret_cast<const BYTE*>(bytes.constData() + at));
    if (!metafile)
        return QImage();

    QImage out;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0) : nullptr;
    if (bitmap && pixels) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
        SetMapMode(dc, MM_ANISOTROPIC);
        if (f.window) {
            SetWindowOrgEx(dc, f.left, f.top, nullptr);
            SetWindowExtEx(dc, f.width, f.height, nullptr);
        }
        SetViewportExtEx(dc, width, height, nullptr);
        if (PlayMetaFile(dc, metafile)) {
            GdiFlush();
            out = QImage(static_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32)
                      .copy();
        }
        SelectObject(dc, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    DeleteMetaFile(metafile);
    return out;
}
