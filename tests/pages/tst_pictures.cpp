#include "form/TabellaPagina1.h"
#include "form/TabellaPagina3.h"
#include "pages/BoundPicture.h"
#include "pages/ImmagineHook.h"
#include "pages/WSuperPagina.h"
#include "pages/WebImage.h"
#include "pictures/GifScan.h"
#include "pictures/MetafileRenderer.h"
#include "pictures/PictureDecoding.h"
#include "pictures/PictureGraphic.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "record/PictureFormat.h"
#include "record/VarnoError.h"
#include "tests/pages/PictureSamples.h"
#include "tests/support/DiscoPieno.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/Sistema.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

using namespace PictureSamples;

namespace {

// Remembers what the file dialogs were offered.
class DialogPrompter : public ScriptedPrompter {
public:
    QString filter;
    QString suffix;
    int filterIndex = -1;
    QString openFileName(QWidget* owner, const QString& caption, const QString& f, int* index) override {
        filter = f;
        filterIndex = index ? *index : -1;
        return ScriptedPrompter::openFileName(owner, caption, f, index);
    }
    QString saveFileName(QWidget* owner, const QString& caption, const QString& f, const QString& s,
                         int* index) override {
        filter = f;
        suffix = s;
        return ScriptedPrompter::saveFileName(owner, caption, f, s, index);
    }
};

QList<GifFrameSpec> threeFrames() {
    return {{QRect(0, 0, 20, 10), 1, 5, 0}, {QRect(4, 2, 8, 6), 2, 0, 2}, {QRect(10, 5, 6, 4), 3, 3, 1}};
}

QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// A small HTTP server on 127.0.0.1: answers every request with the response set for its path
// (status line, headers and body as given) and remembers the requests.
class LocalHttp : public QObject {
public:
    struct Answer {
        QByteArray status = "200 OK";
        QByteArray type = "image/png";
        QByteArray body;
        bool sendLength = true;
        QByteArray length; // overrides the real length when not empty
    };
    QHash<QByteArray, Answer> answers;
    QList<QByteArray> requests;

    LocalHttp() {
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("no local port");
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    requests << *buffer;
                    const QByteArray path = buffer->split(' ').value(1);
                    buffer->clear();
                    const Answer a =
                        answers.value(path, Answer{"404 Not Found", "text/html", "none", true, {}});
                    QByteArray out = "HTTP/1.1 " + a.status + "\r\nContent-Type: " + a.type + "\r\n";
                    if (a.sendLength)
                        out += "Content-Length: " +
                               (a.length.isEmpty() ? QByteArray::number(a.body.size()) : a.length) + "\r\n";
                    out += "Connection: close\r\n\r\n" + a.body;
                    socket->write(out);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

private:
    QTcpServer m_server;
};

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<Dataset> m_ds;
    std::unique_ptr<TWinSuperPagina> m_page1;
    std::unique_ptr<TWinSuperPagina> m_page3;
    std::unique_ptr<DialogPrompter> m_prompter;
    std::unique_ptr<QTemporaryDir> m_dir;

    Dataset& ds() { return *m_ds; }
    Field* field(const char* name) { return m_ds->fieldByName(QString::fromLatin1(name)); }
    BoundPicture* foto1() {
        return qobject_cast<BoundPicture*>(m_page1->control("ImgS1_FotocopiaAggregato"));
    }
    BoundPicture* foto3() { return qobject_cast<BoundPicture*>(m_page3->control("ImgS9_Foto")); }
    TWebImage* decoder() { return qobject_cast<TWebImage*>(m_page1->control("WebImage1")); }
    DialogPrompter& prompter() { return *m_prompter; }

    // Pictures decode off the user-interface thread: waits until both boxes have ended theirs.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!foto1()->decoding() && !foto3()->decoding(), 20000); }

    void newForm() {
        ds().createDataSet();
        ds().append();
        ds().post();
    }

    // Save and Open: the record posted, the dataset closed and opened again on the same values.
    void reopen() {
        reopenStart();
        settle();
    }
    // The same, without waiting for the pictures.
    void reopenStart() {
        ds().checkBrowseMode();
        const QList<FieldDef> columns = ds().columns();
        const QList<Dataset::Row> rows = ds().rows();
        const int autoInc = ds().autoIncValue();
        ds().close();
        ds().open(columns, rows, autoInc);
    }

    // Runs `start` from the event loop, then lets it run until `done` holds (or the timeout
    // passes); returns the times the loop went without handling a 10 ms timer, longest first.
    static QList<qint64> pauses(const std::function<void()>& start, const std::function<bool()>& done,
                                int timeoutMs) {
        QEventLoop loop;
        QTimer tick;
        QElapsedTimer gap, total;
        QList<qint64> longest;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longest << gap.restart();
            if (done() || total.elapsed() > timeoutMs)
                loop.quit();
        });
        gap.start();
        total.start();
        tick.start();
        QTimer::singleShot(0, &loop, start);
        loop.exec();
        std::sort(longest.begin(), longest.end(), std::greater<>());
        return longest;
    }

    // The decoding limits as they were before a test changed them.
    struct LimitsKept {
        const int scans = CurrentPictureLimits().maxJpegScans;
        const int time = CurrentPictureLimits().timeLimitMs;
        ~LimitsKept() {
            CurrentPictureLimits().maxJpegScans = scans;
            CurrentPictureLimits().timeLimitMs = time;
        }
    };

    // The box's caption is painted: the centre row holds dark text pixels on white.
    static bool showsCaption(BoundPicture* box) {
        const QImage shot = box->grab().toImage();
        const int y = box->height() / 2;
        int dark = 0;
        for (int x = box->width() / 2 - 40; x < box->width() / 2 + 40; ++x)
            dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        return !box->hasPicture() && dark > 0;
    }

    void setStored(const char* name, const QVariant& value) {
        field(name)->setValue(value);
        ds().post();
        settle();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    void load(BoundPicture* box, const QString& name, const QByteArray& bytes) {
        prompter().fileNames << writeFile(name, bytes);
        box->actLoad()->trigger();
        settle();
    }

    QStringList messages() const {
        QStringList texts;
        for (const auto& s : m_prompter->shown)
            texts << s.text;
        return texts;
    }

    static void putOnClipboard(const QImage& image) {
        auto* mime = new QMimeData;
        mime->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(mime);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prompter = std::make_unique<DialogPrompter>();
        m_ds = std::make_unique<Dataset>(QStringLiteral("TblScheda"));
        m_ds->createFields(SchemaScheda());
        QObject::connect(m_ds.get(), &Dataset::newRecord, m_ds.get(),
                         [](Dataset* d) { TblSchedaNewRecord(d); });
        // The two pages as they install their hooks.
        m_page1 = std::make_unique<TWinSuperPagina>(m_ds.get());
        m_page1->buildControls(TabellaPagina1());
        foto1()->setGraphicClassHook(ImmagineGetGraphicClassPagina1(decoder()));
        m_page3 = std::make_unique<TWinSuperPagina>(m_ds.get());
        m_page3->buildControls(TabellaPagina3());
        foto3()->setGraphicClassHook(ImmagineGetGraphicClassPagina3);
        m_page1->resize(900, 600);
        m_page3->resize(900, 600);
        QGuiApplication::clipboard()->clear();
        newForm();
    }

    void cleanup() {
        m_page1.reset();
        m_page3.reset();
        m_ds.reset();
        m_prompter.reset();
        m_dir.reset();
    }

    // --- formats ------------------------------------------------------------------------------

    void fileTypesAndExtensions() {
        QStringList descriptions, patterns;
        for (const PictureFileType& t : PictureFileTypes()) {
            descriptions << t.description;
            patterns << t.pattern;
        }
        QCOMPARE(descriptions,
                 (QStringList{"All (*.dxf;*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)",
                              "Formato DXF (*.dxf)", "PNG graphics (*.png)", "GIF Image (*.gif)",
                              "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)", "Bitmaps (*.bmp)",
                              "Icons (*.ico)", "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
        QCOMPARE(patterns,
                 (QStringList{"*.dxf;*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf", "*.dxf", "*.png",
                              "*.gif", "*.jpg", "*.jpeg", "*.bmp", "*.ico", "*.emf", "*.wmf"}));
        // The dialog filter keeps the entries in order; the first one lists its patterns once,
        // with the blanks the dialog separates them by.
        const QStringList filter = PictureFileFilter().split(QStringLiteral(";;"));
        QCOMPARE(filter.size(), 10);
        QCOMPARE(filter[0], QStringLiteral("All (*.dxf *.png *.gif *.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"));
        QCOMPARE(filter.mid(1), descriptions.mid(1));

        QCOMPARE(FormatForExtension("BMP"), PictureFormat::Bitmap);
        QCOMPARE(FormatForExtension("ico"), PictureFormat::Icon);
        QCOMPARE(FormatForExtension("Emf"), PictureFormat::Metafile);
        QCOMPARE(FormatForExtension("wmf"), PictureFormat::Metafile);
        QCOMPARE(FormatForExtension("jpg"), PictureFormat::Jpeg);
        QCOMPARE(FormatForExtension("JPEG"), PictureFormat::Jpeg);
        QCOMPARE(FormatForExtension("gif"), PictureFormat::Gif);
        QCOMPARE(FormatForExtension("png"), PictureFormat::Png);
        QCOMPARE(FormatForExtension("dxf"), PictureFormat::None);
        QCOMPARE(FormatForExtension(""), PictureFormat::None);
        QCOMPARE(UnknownExtensionMessage("dxf"), QStringLiteral("Unknown picture file extension (.dxf)"));

        QCOMPARE(KnownPictureFormats(),
                 (QList<PictureFormat>{PictureFormat::Bitmap, PictureFormat::Icon, PictureFormat::Metafile,
                                       PictureFormat::Png, PictureFormat::Jpeg}));
        QCOMPARE(KnownFormat(PictureFormat::Gif), PictureFormat::None);
    }

    void detectionByContent() {
        const QImage img = Sample();
        QCOMPARE(DetectPictureFormat(Encode(img, "bmp")), PictureFormat::Bitmap);
        QCOMPARE(DetectPictureFormat(Encode(img, "jpg")), PictureFormat::Jpeg);
        QCOMPARE(DetectPictureFormat(Encode(img, "png")), PictureFormat::Png);
        QCOMPARE(DetectPictureFormat(Encode(img, "ico")), PictureFormat::Icon);
        QCOMPARE(DetectPictureFormat(Gif({4, 4}, {{QRect(0, 0, 4, 4), 1}})), PictureFormat::Gif);
        QCOMPARE(DetectPictureFormat(Wmf()), PictureFormat::Metafile);
        QCOMPARE(DetectPictureFormat(Emf()), PictureFormat::Metafile);
        QVERIFY(IsEnhancedMetafile(Emf()));
        QVERIFY(!IsEnhancedMetafile(Wmf()));
        QCOMPARE(DefaultExtension(PictureFormat::Metafile, Emf()), QStringLiteral("emf"));
        QCOMPARE(DefaultExtension(PictureFormat::Metafile, Wmf()), QStringLiteral("wmf"));
        QCOMPARE(DetectPictureFormat(QByteArray()), PictureFormat::None);
        QCOMPARE(DetectPictureFormat("BM"), PictureFormat::None);
        QCOMPARE(DetectPictureFormat("GIF8"), PictureFormat::None); // fewer than 5 bytes
        QCOMPARE(DetectPictureFormat("plain text, no picture at all"), PictureFormat::None);

        // Each reader takes only its own format.
        const QByteArray jpeg = Encode(img, "jpg");
        QCOMPARE(PictureGraphic::decode(PictureFormat::Jpeg, jpeg).image().size(), img.size());
        for (auto [format, message] : {std::pair{PictureFormat::Bitmap, "Bitmap image is not valid"},
                                       std::pair{PictureFormat::Icon, "Icon image is not valid"},
                                       std::pair{PictureFormat::Metafile, "Metafile is not valid"},
                                       std::pair{PictureFormat::Png, "PNG image is not valid"}}) {
            try {
                PictureGraphic::decode(format, jpeg);
                QFAIL("read in the wrong format");
            } catch (const VarnoError& e) {
                QCOMPARE(e.message(), QString::fromLatin1(message));
            }
        }
        // A JPEG cut short after its header is refused by the JPEG reader.
        QVERIFY_THROWS_EXCEPTION(VarnoError, PictureGraphic::decode(PictureFormat::Jpeg, jpeg.left(20)));
    }

    void legacyHeader() {
        const QByteArray png = Encode(Sample(), "png");
        QByteArray header;
        header.append("\x01\x00\x00\x01", 4);
        const quint32 n = quint32(png.size());
        header.append(char(n & 0xFF))
            .append(char((n >> 8) & 0xFF))
            .append(char((n >> 16) & 0xFF))
            .append(char(n >> 24));
        QCOMPARE(SkipLegacyHeader(header + png), png);
        // A count that does not match, and bytes without the marks, are read from their start.
        QByteArray wrongCount = header + png + "x";
        QCOMPARE(SkipLegacyHeader(wrongCount), wrongCount);
        QCOMPARE(SkipLegacyHeader(png), png);
        // Exactly a header and nothing after it: nothing remains.
        QCOMPARE(SkipLegacyHeader(QByteArray("\x01\x00\x00\x01\x00\x00\x00\x00", 8)), QByteArray());
        // Seven bytes are never a header.
        const QByteArray seven("\x01\x00\x00\x01\xFF\xFF\xFF", 7);
        QCOMPARE(SkipLegacyHeader(seven), seven);
    }

    // --- GIF frames ---------------------------------------------------------------------------

    void gifFrames() {
        const QByteArray gif = Gif({20, 10}, threeFrames());
        QVERIFY(IsGif(gif));
        QCOMPARE(GifFrameCount(gif), 3);
        QCOMPARE(GifFrameCount(Encode(Sample(), "png")), -1);
        QCOMPARE(GifFrameCount(QByteArray("GIF8")), -1);
        QCOMPARE(GifScreenSize(gif), QSize(20, 10));
        const GifFrame second = GifFrameAt(gif, 2);
        QCOMPARE(second.rect, QRect(4, 2, 8, 6));
        QCOMPARE(second.delay, 0);
        QCOMPARE(second.disposal, 2);
        QCOMPARE(GifFrameAt(gif, 3).delay, 3);
        QCOMPARE(GifFrameAt(gif, 4).start, qsizetype(-1));
        QCOMPARE(GifFrameAt(gif, 0).start, qsizetype(-1));

        // Frame 2: the header and colour table, then the second frame and all after it.
        const qsizetype first = GifFrameAt(gif, 1).start;
        QCOMPARE(first, qsizetype(13 + 12));
        const QByteArray reduced = GifFromFrame(gif, 2);
        QCOMPARE(reduced, gif.left(first) + gif.mid(second.start));
        QCOMPARE(GifFrameCount(reduced), 2);
        QCOMPARE(GifFromFrame(gif, 0), gif);
        QCOMPARE(GifFromFrame(gif, 1), gif);
        // A frame that is not there leaves only what comes before the first frame.
        QCOMPARE(GifFromFrame(gif, 7), gif.left(first));
        // A frame mark in the last nine bytes is not counted.
        QByteArray tail =
            QByteArray("GIF89a") + QByteArray(7, '\0') + QByteArray("\x21\xF9\x04\0\0\0\0\0\x2C", 9);
        QCOMPARE(GifFrameCount(tail), 0);
        QCOMPARE(GifFrameCount(tail + QByteArray(1, '\0')), 1);
    }

    void decoderFrames() {
        TWebPicture picture;
        const QByteArray gif = Gif({20, 10}, threeFrames());
        picture.loadFromBytes(gif);
        QVERIFY(!picture.isEmpty());
        QCOMPARE(picture.gifScreenSize(), QSize(20, 10));
        QCOMPARE(picture.frameRect(), QRect());
        QCOMPARE(QSize(picture.width(), picture.height()), QSize(20, 10));
        QVERIFY(near(centre(picture.image()), GifColour(1)));

        QSignalSpy frameChanges(&picture, &TWebPicture::OnFrameChange);
        picture.setFrame(2);
        QCOMPARE(frameChanges.size(), 1);
        // The decoded picture starts with the second frame: its own rectangle and colour.
        QCOMPARE(picture.frameRect(), QRect(4, 2, 8, 6));
        QCOMPARE(picture.frameOffset(), QPoint(4, 2));
        QCOMPARE(picture.frameDisposal(), 2);
        QCOMPARE(picture.image().size(), QSize(8, 6));
        QVERIFY(near(centre(picture.image()), GifColour(2)));
        QCOMPARE(picture.bytes(), gif); // the stored bytes stay whole

        // Drawn at the frame's offset.
        QImage canvas(20, 10, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            picture.draw(p, QRect(0, 0, picture.width(), picture.height()));
        }
        QCOMPARE(canvas.pixelColor(3, 1), QColor(Qt::white));
        QVERIFY(near(canvas.pixelColor(5, 3), GifColour(2)));

        picture.setFrame(1);
        QCOMPARE(picture.frameRect(), QRect(0, 0, 20, 10));
        QVERIFY(near(centre(picture.image()), GifColour(1)));
        picture.setFrame(0);
        QCOMPARE(picture.frameRect(), QRect());
        QCOMPARE(picture.image().size(), QSize(20, 10));

        // Setting a frame with no bytes only stores the number.
        TWebPicture empty;
        QSignalSpy none(&empty, &TWebPicture::OnFrameChange);
        empty.setFrame(3);
        QCOMPARE(empty.Frame(), 3);
        QCOMPARE(none.size(), 0);
    }

    // --- the decoder --------------------------------------------------------------------------

    void decoderByContent() {
        const QImage img = Sample();
        for (const char* format : {"bmp", "jpg", "png", "ico"}) {
            TWebPicture picture;
            const QByteArray bytes = Encode(img, format);
            QBuffer stream;
            stream.setData(bytes);
            stream.open(QIODevice::ReadOnly);
            stream.seek(5); // the whole stream is taken, from its start
            QSignalSpy changes(&picture, &TWebPicture::changed);
            picture.loadFromStream(stream);
            QCOMPARE(changes.size(), 1);
            QVERIFY2(!picture.isEmpty(), format);
            QCOMPARE(picture.image().size(), img.size());
            QVERIFY(near(picture.image().pixelColor(2, 2), Qt::red));
            QByteArray saved;
            QBuffer out(&saved);
            out.open(QIODevice::WriteOnly);
            picture.saveToStream(out);
            QCOMPARE(saved, bytes);
        }

        // Size at another resolution: hundredths of a millimetre at 96 per inch, then pixels.
        TWebPicture picture;
        picture.setPixelsPerInch(192, 144);
        picture.loadFromBytes(Encode(img, "png"));
        QCOMPARE(picture.width(), 80);
        QCOMPARE(picture.height(), 45);
    }

    void decoderErrors() {
        TWebPicture picture;
        auto message = [&](const QByteArray& bytes) {
            try {
                picture.loadFromBytes(bytes);
            } catch (const VarnoError& e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(message("not a picture at all"), QStringLiteral("Could not load image. Invalid format"));
        QVERIFY(picture.isEmpty());
        QCOMPARE(picture.bytes(), QByteArray("not a picture at all")); // kept
        QCOMPARE(message(QByteArray()), QStringLiteral("Empty image stream created"));
        QCOMPARE(message(Encode(Sample(), "png").left(40)), QStringLiteral("Could not load image"));
        QCOMPARE(picture.width(), 0);
        QCOMPARE(TWebPicture::ErrAllocate, QStringLiteral("Could not allocate memory for image"));
        QCOMPARE(TWebPicture::ErrStream, QStringLiteral("Could not create image stream"));

        // A file that cannot be read or decoded leaves the decoder empty and raises nothing.
        picture.loadFromBytes(Encode(Sample(), "png"));
        picture.loadFromFile(m_dir->filePath("missing.png"));
        QVERIFY(picture.isEmpty());
        picture.loadFromFile(writeFile("bad.png", "garbage"));
        QVERIFY(picture.isEmpty());
        picture.loadFromFile(writeFile("good.bmp", Encode(Sample(), "bmp")));
        QVERIFY(!picture.isEmpty());
    }

    void decoderAssignment() {
        const QByteArray png = Encode(Sample(), "png");
        TWebPicture a, b;
        a.loadFromBytes(png);

        // From another decoder: a copy of its bytes, decoded.
        QSignalSpy changes(&b, &TWebPicture::changed);
        b.assign(&a);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(b.bytes(), png);
        QVERIFY(!b.isEmpty());
        QCOMPARE(b.image(), a.image());

        // From another kind: empty, draws nothing, keeps its bytes, no change notice.
        b.assign(PictureGraphic::decode(PictureFormat::Bitmap, Encode(Sample(), "bmp")));
        QCOMPARE(changes.size(), 1);
        QVERIFY(b.isEmpty());
        QCOMPARE(b.bytes(), png);
        QCOMPARE(b.width(), 0);
        QImage canvas(40, 30, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            b.draw(p, canvas.rect());
        }
        QCOMPARE(canvas.pixelColor(5, 5), QColor(Qt::white));

        // From none: the bytes are gone.
        b.assign(static_cast<const TWebPicture*>(nullptr));
        QCOMPARE(changes.size(), 2);
        QVERIFY(b.bytes().isEmpty());
        QVERIFY(b.isEmpty());
    }

    void webImageControl() {
        TWebImage image;
        QCOMPARE(image.size(), QSize(100, 100));
        QCOMPARE(TWebImage::Version(), QStringLiteral("1.1.0.1"));
        image.setVersion("9");
        QCOMPARE(TWebImage::Version(), QStringLiteral("1.1.0.1"));
        QCOMPARE(image.PicturePosition(), TWebImage::bpTopLeft);
        QVERIFY(!image.Animate() && !image.Async() && !image.AutoSize() && !image.CheckContentLength());

        // Holding no picture, it draws nothing.
        image.setAttribute(Qt::WA_NoSystemBackground, false);
        const QImage blank = image.grab().toImage();
        image.WebPicture()->loadFromBytes(Encode(Sample(), "png")); // 40 x 30
        QCOMPARE(image.size(), QSize(100, 100));

        using P = TWebImage::TPicturePosition;
        const QList<std::pair<P, QRect>> places{{TWebImage::bpTopLeft, QRect(0, 0, 40, 30)},
                                                {TWebImage::bpTopRight, QRect(60, 0, 40, 30)},
                                                {TWebImage::bpBottomLeft, QRect(0, 70, 40, 30)},
                                                {TWebImage::bpBottomRight, QRect(60, 70, 40, 30)},
                                                {TWebImage::bpCenter, QRect(30, 35, 40, 30)},
                                                {TWebImage::bpStretched, QRect(0, 0, 100, 100)}};
        for (const auto& [position, rect] : places) {
            image.setPicturePosition(position);
            QCOMPARE(image.pictureRect(), rect);
        }
        image.setPicturePosition(TWebImage::bpBottomRight);
        QImage shot = image.grab().toImage();
        QVERIFY(near(shot.pixelColor(62, 72), Qt::red));
        QVERIFY(near(shot.pixelColor(98, 98), Qt::blue));
        image.setPicturePosition(TWebImage::bpTiled);
        shot = image.grab().toImage();
        QVERIFY(near(shot.pixelColor(82, 62), Qt::red)); // the third tile across, third down
        // A control smaller than the picture keeps it at the top left.
        image.resize(20, 20);
        image.setPicturePosition(TWebImage::bpBottomRight);
        QCOMPARE(image.pictureRect(), QRect(0, 0, 40, 30));

        image.setAutoSize(true);
        QCOMPARE(image.size(), QSize(40, 30));
        image.WebPicture()->loadFromBytes(Encode(Sample({12, 8}), "bmp"));
        QCOMPARE(image.size(), QSize(12, 8));
        Q_UNUSED(blank);
    }

    void animation() {
        TWebImage image;
        // Delays 5, 0 and 3 hundredths: the first frame stays 5 ticks, the second gives way on the
        // next tick, the third stays 3.
        image.WebPicture()->loadFromBytes(Gif({20, 10}, threeFrames()));
        QSignalSpy changes(&image, &TWebImage::OnFrameChange);
        QList<int> frames;
        for (int i = 0; i < 14; ++i) {
            image.animationTick();
            frames << image.WebPicture()->Frame();
        }
        QCOMPARE(frames, (QList<int>{1, 1, 1, 1, 1, 2, 3, 3, 3, 1, 1, 1, 1, 1}));
        QCOMPARE(changes.size(), 4);

        // A picture of one frame does not move.
        image.WebPicture()->loadFromBytes(Gif({4, 4}, {{QRect(0, 0, 4, 4), 1, 1}}));
        QCOMPARE(image.WebPicture()->Frame(), 0);
        image.animationTick();
        image.animationTick();
        QCOMPARE(image.WebPicture()->Frame(), 0);

        image.setAnimate(true);
        QVERIFY(image.animating());
        QCOMPARE(TWebImage::AnimationTimerId, 500);
        QCOMPARE(TWebImage::AnimationPeriod, 10);
        auto* timer = image.findChild<QTimer*>(QStringLiteral("THelperWnd"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 10);
        image.setAnimate(false);
        QVERIFY(!image.animating());
        QVERIFY(!image.findChild<QTimer*>(QStringLiteral("THelperWnd")));
    }

    void urlSources() {
        TWebImage image;
        const QString path = writeFile("p.png", Encode(Sample(), "png"));
        image.WebPicture()->setFrame(2);
        image.setURL(QStringLiteral("file://") + path);
        QVERIFY(!image.WebPicture()->isEmpty());
        QCOMPARE(image.WebPicture()->Frame(), 0);
        QCOMPARE(image.WebPicture()->source(), QStringLiteral("file://") + path);
        image.setURL(QStringLiteral("FILE://") + m_dir->filePath("none.png"));
        QVERIFY(image.WebPicture()->isEmpty());
        // An empty address does nothing.
        image.setURL(QString());
        QVERIFY(image.WebPicture()->isEmpty());
        // A resource of the program.
        image.setURL(QStringLiteral("res://header/logo.gif"));
        QVERIFY(!image.WebPicture()->isEmpty());
        image.setURL(QStringLiteral("RES://no/such/thing.gif"));
        QVERIFY(!image.WebPicture()->isEmpty()); // nothing loaded, the picture stays
    }

    // --- download -----------------------------------------------------------------------------

    void download() {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        LocalHttp http;
        const QByteArray png = Encode(Sample(), "png");
        QByteArray big = Encode(Sample({300, 300}), "bmp"); // several chunks
        http.answers["/p.png"] = {"200 OK", "image/png", png, true, {}};
        http.answers["/big.bmp"] = {"200 OK", "Image/BMP", big, true, {}};
        http.answers["/page.html"] = {"200 OK", "text/html", "<html></html>", true, {}};
        http.answers["/nolength.png"] = {"200 OK", "image/png", png, false, {}};
        http.answers["/zero.png"] = {"200 OK", "image/png", png, true, "0"};
        http.answers["/garbage.png"] = {"200 OK", "image/png", "no picture", true, {}};

        TWebImage image;
        QStringList errors;
        int complete = 0;
        QList<std::pair<quint32, quint32>> progress;
        connect(&image, &TWebImage::OnDownLoadError, this, [&](QObject* sender, const QString& e) {
            if (sender == &image)
                errors << e;
        });
        connect(&image, &TWebImage::OnDownLoadComplete, this, [&] { ++complete; });
        connect(&image, &TWebImage::OnDownLoadProgress, this, [&](QObject*, quint32 size, quint32 total) {
            progress << std::pair{size, total};
        });

        // Without Async the download runs at once.
        image.setURL(http.url("/p.png"));
        QCOMPARE(errors, QStringList());
        QCOMPARE(complete, 1);
        QVERIFY(!image.WebPicture()->isEmpty());
        QCOMPARE(image.WebPicture()->bytes(), png);
        QCOMPARE(progress.first(), (std::pair<quint32, quint32>{0, quint32(png.size())}));
        QCOMPARE(progress.last(), (std::pair<quint32, quint32>{quint32(png.size()), quint32(png.size())}));
        QVERIFY(http.requests.last().contains("User-Agent: WebImage"));
        QVERIFY(http.requests.last().contains("Pragma: no-cache"));
        QVERIFY(!image.WebPicture()->busy());

        // Read in chunks of 4096 bytes at most, each followed by the cancel question.
        progress.clear();
        int asked = 0;
        auto cancelAfter = std::make_shared<int>(-1);
        connect(&image, &TWebImage::OnDownLoadCancel, this, [&asked, cancelAfter](QObject*, bool& cancel) {
            ++asked;
            cancel = asked == *cancelAfter;
        });
        image.setURL(http.url("/big.bmp"));
        QCOMPARE(complete, 2);
        QCOMPARE(image.WebPicture()->bytes(), big);
        QVERIFY(asked >= int((big.size() + 4095) / 4096));
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first - progress[i - 1].first <= 4096);

        // Cancelled after the first chunk: nothing is loaded, nothing reported.
        image.setURL(http.url("/p.png"));
        asked = 0;
        *cancelAfter = 1;
        image.setURL(http.url("/big.bmp"));
        QCOMPARE(asked, 1);
        QCOMPARE(complete, 3);
        QCOMPARE(image.WebPicture()->bytes(), png);
        QCOMPARE(errors, QStringList());
        *cancelAfter = -1;

        // The reports.
        image.setURL(http.url("/missing.png"));
        image.setURL(http.url("/page.html"));
        image.setCheckContentLength(true);
        image.setURL(http.url("/zero.png"));
        image.setURL(http.url("/nolength.png"));
        image.setCheckContentLength(false);
        image.setURL(http.url("/nolength.png")); // without the check, no length is fine
        QCOMPARE(errors, (QStringList{"Cannot open URL " + http.url("/missing.png"),
                                      "Resource is not of image type : " + http.url("/page.html"),
                                      "Image size is 0", "Image size is 0"}));
        QCOMPARE(complete, 4);
        errors.clear();

        // Nobody listening.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        image.setURL(QStringLiteral("http://127.0.0.1:%1/p.png").arg(port));
        QCOMPARE(errors, QStringList{"Cannot open http connection"});
        errors.clear();

        // Bytes that do not decode: the decoder's error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(VarnoError, image.setURL(http.url("/garbage.png")));
        QVERIFY(!image.WebPicture()->busy());

        // Async: the answer arrives later; a second address while one runs is ignored.
        image.setAsync(true);
        image.WebPicture()->assign(static_cast<const TWebPicture*>(nullptr));
        image.setURL(http.url("/p.png"));
        QVERIFY(image.WebPicture()->busy());
        image.setURL(http.url("/big.bmp"));
        QTRY_VERIFY(!image.WebPicture()->busy());
        QCOMPARE(complete, 5);
        QCOMPARE(image.WebPicture()->bytes(), png);
        QTest::qWait(50);
        QCOMPARE(complete, 5);
        // An async decoding error is reported.
        image.setURL(http.url("/garbage.png"));
        QTRY_VERIFY(!image.WebPicture()->busy());
        QCOMPARE(errors, QStringList{TWebPicture::ErrInvalidImage});
    }

    // --- the picture boxes --------------------------------------------------------------------

    void loadSaveReopenEachFormat_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        const QImage img = Sample();
        QTest::newRow("bmp") << "bmp" << Encode(img, "bmp") << int(PictureFormat::Bitmap) << img.size();
        QTest::newRow("jpg") << "jpg" << Encode(img, "jpg") << int(PictureFormat::Jpeg) << img.size();
        QTest::newRow("jpeg") << "JPEG" << Encode(img, "jpg") << int(PictureFormat::Jpeg) << img.size();
        QTest::newRow("png") << "png" << Encode(img, "png") << int(PictureFormat::Png) << img.size();
        QTest::newRow("gif") << "gif" << Gif({20, 10}, threeFrames()) << int(PictureFormat::Gif)
                             << QSize(20, 10);
        QTest::newRow("ico") << "ico" << Encode(img, "ico") << int(PictureFormat::Icon) << img.size();
    }

    void loadSaveReopenEachFormat() {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(QSize, size);
        for (BoundPicture* box : {foto1(), foto3()}) {
            const char* name = box == foto1() ? "S1_FotocopiaAggregato" : "S9_Foto";
            load(box, "picture." + extension, bytes);
            QVERIFY(messages().isEmpty());
            QVERIFY(ds().editing());
            QCOMPARE(int(box->graphic().format()), format);
            QCOMPARE(box->picture().size(), size);
            QCOMPARE(field(name)->asBytes(), bytes);

            // Saved and opened again: the same bytes, shown again.
            for (int round = 0; round < 2; ++round) {
                reopen();
                QVERIFY(!ds().editing());
                QCOMPARE(field(name)->asBytes(), bytes);
                QCOMPARE(box->picture().size(), size);
                QCOMPARE(int(box->graphic().format()), format);
                QCOMPARE(box->graphic().bytes(), bytes);
                const QImage shot = box->grab().toImage();
                const QPoint c = box->contentsRect().center();
                QVERIFY(near(shot.pixelColor(c.x() - size.width() / 2 + 2, c.y()), Qt::red));
            }
            // Closed, the box shows nothing.
            ds().close();
            QVERIFY(!box->hasPicture());
            newForm();
        }
    }

    void page1HookOutsideEditing() {
        const QByteArray jpeg = Encode(Sample(), "jpg");
        setStored("S1_FotocopiaAggregato", jpeg);
        reopen();
        // The decoder got the stored bytes and the box shows its picture in the JPEG format.
        QCOMPARE(decoder()->WebPicture()->bytes(), jpeg);
        QVERIFY(!decoder()->WebPicture()->isEmpty());
        QVERIFY(!decoder()->isVisible());
        QCOMPARE(decoder()->geometry(), QRect(360, 898, 100, 100));
        QCOMPARE(foto1()->graphic().format(), PictureFormat::Jpeg);
        QCOMPARE(foto1()->picture().size(), QSize(40, 30));

        PictureFormat format = PictureFormat::None;
        ImmagineGetGraphicClassPagina1(decoder())(foto1(), false, format);
        QCOMPARE(format, PictureFormat::Jpeg);
        // A GIF is not a known format: the hook reports none, the box reads it by its content.
        const QByteArray gif = Gif({20, 10}, threeFrames());
        setStored("S1_FotocopiaAggregato", gif);
        QCOMPARE(foto1()->graphic().format(), PictureFormat::Gif);
        format = PictureFormat::Bitmap;
        ImmagineGetGraphicClassPagina1(decoder())(foto1(), false, format);
        QCOMPARE(format, PictureFormat::None);

        // No picture and a null field: left as it is.
        setStored("S1_FotocopiaAggregato", QVariant());
        QVERIFY(!foto1()->hasPicture());
        format = PictureFormat::Icon;
        ImmagineGetGraphicClassPagina1(decoder())(foto1(), true, format);
        QCOMPARE(format, PictureFormat::Icon);
    }

    void hooksWhileEditing() {
        load(foto3(), "a.jpg", Encode(Sample(), "jpg"));
        load(foto1(), "b.gif", Gif({20, 10}, threeFrames()));
        QVERIFY(ds().editing());
        PictureFormat f3 = PictureFormat::None;
        ImmagineGetGraphicClassPagina3(foto3(), false, f3);
        QCOMPARE(f3, PictureFormat::Jpeg);
        PictureFormat f1 = PictureFormat::Bitmap;
        ImmagineGetGraphicClassPagina1(decoder())(foto1(), false, f1);
        QCOMPARE(f1, PictureFormat::None); // a GIF
        // The GIF stays shown while the record is edited and re-read.
        QCOMPARE(foto1()->graphic().format(), PictureFormat::Gif);
        foto3()->actDelete()->trigger();
        f3 = PictureFormat::Png;
        ImmagineGetGraphicClassPagina3(foto3(), false, f3);
        QCOMPARE(f3, PictureFormat::Png); // no picture: unchanged
    }

    void legacyHeaderInStoredBytes() {
        const QByteArray bmp = Encode(Sample(), "bmp");
        QByteArray stored("\x01\x00\x00\x01", 4);
        const quint32 n = quint32(bmp.size());
        stored.append(char(n & 0xFF))
            .append(char((n >> 8) & 0xFF))
            .append(char((n >> 16) & 0xFF))
            .append(char(n >> 24));
        stored += bmp;
        setStored("S9_Foto", stored);
        setStored("S1_FotocopiaAggregato", stored);
        reopen();
        for (BoundPicture* box : {foto1(), foto3()}) {
            QCOMPARE(box->picture().size(), QSize(40, 30));
            QCOMPARE(box->graphic().bytes(), bmp);
        }
        // The field keeps what it held until the user changes the picture; a change never writes
        // the header.
        QCOMPARE(field("S9_Foto")->asBytes(), stored);
        putOnClipboard(Sample({6, 6}));
        foto3()->actPaste()->trigger();
        QVERIFY(field("S9_Foto")->asBytes().startsWith("BM"));

        // Seven bytes shaped like the start of a header are not one: nothing to show, kept.
        const QByteArray seven("\x01\x00\x00\x01\x00\x00\x00", 7);
        setStored("S9_Foto", seven);
        QVERIFY(!foto3()->hasPicture());
        QCOMPARE(field("S9_Foto")->asBytes(), seven);
        // A header with nothing after it: no picture.
        setStored("S9_Foto", QByteArray("\x01\x00\x00\x01\x00\x00\x00\x00", 8));
        QVERIFY(!foto3()->hasPicture());
    }

    void undecodableStoredBytes() {
        // Silent: no picture, no message, the bytes stay as they are.
        setStored("S9_Foto", QByteArray("this is not a picture"));
        setStored("S1_FotocopiaAggregato", QByteArray("\xFF\xD8\xFF broken jpeg"));
        reopen();
        QVERIFY(!foto3()->hasPicture());
        QVERIFY(!foto1()->hasPicture());
        QVERIFY(messages().isEmpty());
        QCOMPARE(field("S9_Foto")->asBytes(), QByteArray("this is not a picture"));
        const QImage shot = foto3()->grab().toImage();
        Q_UNUSED(shot);
    }

    void pasteBitmap() {
        const QImage shot = Sample({30, 20});
        putOnClipboard(shot);
        // Into an empty box: a bitmap.
        foto3()->actPaste()->trigger();
        QVERIFY(field("S9_Foto")->asBytes().startsWith("BM"));
        QCOMPARE(foto3()->graphic().format(), PictureFormat::Bitmap);
        QCOMPARE(foto3()->picture().size(), QSize(30, 20));
        // Over a JPEG photograph: JPEG bytes.
        load(foto3(), "foto.jpg", Encode(Sample(), "jpg"));
        foto3()->actPaste()->trigger();
        QVERIFY(field("S9_Foto")->asBytes().startsWith("\xFF\xD8\xFF"));
        QCOMPARE(foto3()->graphic().format(), PictureFormat::Jpeg);
        QCOMPARE(foto3()->picture().size(), QSize(30, 20));
        // Over a GIF (no known format): a bitmap.
        load(foto3(), "anim.gif", Gif({20, 10}, threeFrames()));
        foto3()->actPaste()->trigger();
        QVERIFY(field("S9_Foto")->asBytes().startsWith("BM"));

        // Page 1, after opening a form with a JPEG: the paste makes the record editing, the shown
        // JPEG decides.
        setStored("S1_FotocopiaAggregato", Encode(Sample(), "jpg"));
        reopen();
        QVERIFY(!ds().editing());
        foto1()->setFocus();
        QTest::keyClick(foto1(), Qt::Key_Insert, Qt::ShiftModifier);
        QVERIFY(ds().editing());
        QVERIFY(field("S1_FotocopiaAggregato")->asBytes().startsWith("\xFF\xD8\xFF"));
        reopen();
        QCOMPARE(foto1()->picture().size(), QSize(30, 20));
    }

    void menuStatesAndActions() {
        BoundPicture* box = foto3();
        QStringList captions;
        for (QAction* a : box->menu()->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
                 (QStringList{"Cu&t", "&Copy", "&Paste", "&Delete", "-", "&Load...", "Save &As..."}));

        box->updateActions();
        QVERIFY(!box->actCut()->isEnabled());
        QVERIFY(!box->actCopy()->isEnabled());
        QVERIFY(!box->actPaste()->isEnabled());
        QVERIFY(!box->actDelete()->isEnabled());
        QVERIFY(box->actLoad()->isEnabled());
        QVERIFY(!box->actSaveAs()->isEnabled());

        const QByteArray png = Encode(Sample(), "png");
        load(box, "p.png", png);
        QCOMPARE(prompter().filter, PictureFileFilter());
        QCOMPARE(prompter().filterIndex, 0);
        box->updateActions();
        QVERIFY(box->actCut()->isEnabled() && box->actCopy()->isEnabled() && box->actDelete()->isEnabled() &&
                box->actSaveAs()->isEnabled());
        QVERIFY(!box->actPaste()->isEnabled());

        // Copy: the picture on the clipboard; paste now possible.
        box->actCopy()->trigger();
        QCOMPARE(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(),
                 QSize(40, 30));
        box->updateActions();
        QVERIFY(box->actPaste()->isEnabled());

        // Save As: the bytes as stored, offered with the picture's extension.
        const QString target = m_dir->filePath("copia.png");
        prompter().fileNames << target;
        box->actSaveAs()->trigger();
        QCOMPARE(prompter().suffix, QStringLiteral("png"));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), png);
        saved.close();
        // On a full disk the earlier file stays whole and the message names the file.
        if (DiscoPieno disco(QStringLiteral("limite")); !disco.motivo().isEmpty()) {
            qInfo("Save As on a full disk not tried: %s", qPrintable(disco.motivo()));
        } else {
            const QString full = disco.percorso(QStringLiteral("copia.png"));
            QFile earlier(full);
            QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
            earlier.close();
            disco.riempi();
            const qsizetype before = prompter().shown.size();
            prompter().fileNames << full;
            box->actSaveAs()->trigger();
            disco.svuota();
            QCOMPARE(prompter().shown.size(), before + 1);
            QVERIFY2(prompter().shown.last().text.contains(full), qPrintable(prompter().shown.last().text));
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        }

        // Delete: null.
        box->actDelete()->trigger();
        QVERIFY(!box->hasPicture());
        QVERIFY(field("S9_Foto")->isNull());

        // Cut: on the clipboard and gone from the field.
        load(box, "p.png", png);
        QGuiApplication::clipboard()->clear();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(field("S9_Foto")->isNull());
        QCOMPARE(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(),
                 QSize(40, 30));
        // Ctrl+V brings it back as a bitmap; Shift+Delete cuts, Ctrl+Insert copies.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(field("S9_Foto")->asBytes().startsWith("BM"));
        QTest::keyClick(box, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(field("S9_Foto")->isNull());
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        // No key deletes.
        QTest::keyClick(box, Qt::Key_Delete);
        QVERIFY(box->hasPicture());

        // Cancelled dialogs change nothing.
        const QByteArray before = field("S9_Foto")->asBytes();
        box->actLoad()->trigger();
        box->actSaveAs()->trigger();
        QCOMPARE(field("S9_Foto")->asBytes(), before);
    }

    void loadRefusals() {
        const QByteArray png = Encode(Sample(), "png");
        load(foto3(), "p.png", png);
        // An extension with no reader.
        load(foto3(), "disegno.dxf", "0\nSECTION\n");
        QCOMPARE(messages(), QStringList{"Unknown picture file extension (.dxf)"});
        load(foto3(), "senza", "x");
        QCOMPARE(messages().last(), QStringLiteral("Unknown picture file extension (.)"));
        // Content not of the extension's format: the reader's message, the previous picture kept.
        load(foto3(), "finto.bmp", Encode(Sample(), "jpg"));
        QCOMPARE(messages().last(), QStringLiteral("Bitmap image is not valid"));
        load(foto3(), "finto.ico", png);
        QCOMPARE(messages().last(), QStringLiteral("Icon image is not valid"));
        load(foto3(), "finto.wmf", png);
        QCOMPARE(messages().last(), QStringLiteral("Metafile is not valid"));
        load(foto3(), "finto.jpg", png);
        QCOMPARE(messages().last(), QStringLiteral("JPEG image is not valid"));
        load(foto3(), "finto.gif", png);
        QCOMPARE(messages().last(), QStringLiteral("GIF image is not valid"));
        load(foto3(), "finto.png", "\x89PNG\r\n\x1A\n broken");
        QCOMPARE(messages().last(), QStringLiteral("PNG image is not valid"));
        QCOMPARE(foto3()->graphic().format(), PictureFormat::Png);
        QCOMPARE(field("S9_Foto")->asBytes(), png);
        // A pipe (on Windows the NUL device) chosen in the dialog is refused at once, not read for
        // ever.
        const QString pipe = Sistema::NonFile(m_dir->path(), QStringLiteral("tubo.png"));
        QVERIFY(!pipe.isEmpty());
        prompter().fileNames << pipe;
        foto3()->actLoad()->trigger();
        settle();
        QCOMPARE(messages().last(), QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(pipe));
        QCOMPARE(field("S9_Foto")->asBytes(), png);

        // With no form open the menu changes nothing and opens no dialog.
        ds().close();
        prompter().fileNames << writeFile("q.png", png);
        foto3()->actLoad()->trigger();
        QCOMPARE(prompter().fileNames.size(), 1);
        QVERIFY(!foto3()->hasPicture());
    }

    void metafiles() {
        // Metafiles keep their bytes unchanged, drawn or not.
        const QByteArray wmf = Wmf();
        const QByteArray emf = Emf();
        load(foto3(), "disegno.wmf", wmf);
        load(foto1(), "disegno.emf", emf);
        QVERIFY(messages().isEmpty());
        reopen();
        QCOMPARE(field("S9_Foto")->asBytes(), wmf);
        QCOMPARE(field("S1_FotocopiaAggregato")->asBytes(), emf);
        for (BoundPicture* box : {foto1(), foto3()}) {
            QVERIFY(box->hasPicture());
            QCOMPARE(box->graphic().format(), PictureFormat::Metafile);
        }
        // An enhanced metafile is not drawn: the box shows its caption over the kept bytes.
        QVERIFY(foto1()->picture().isNull());
        QVERIFY(decoder()->WebPicture()->isEmpty());
        const QImage shot = foto1()->grab().toImage();
        QCOMPARE(shot.pixelColor(foto1()->width() / 2 - 80, foto1()->height() / 2), QColor(Qt::white));
        PictureFormat f = PictureFormat::None;
        ImmagineGetGraphicClassPagina1(decoder())(foto1(), false, f);
        QCOMPARE(f, PictureFormat::Metafile);
        // Saved as it came, with its own extension; copied to the clipboard in its own type.
        prompter().fileNames << m_dir->filePath("out.emf");
        foto1()->actSaveAs()->trigger();
        QCOMPARE(prompter().suffix, QStringLiteral("emf"));
        foto1()->actCopy()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(BoundPicture::EmfMimeType), emf);
        foto3()->actPaste()->trigger();
        QCOMPARE(field("S9_Foto")->asBytes(), emf);
    }

    void windowsMetafilesDrawn() {
        const QByteArray wmf = WmfRectangle();
        QVERIFY(WindowsMetafileWellFormed(wmf));
        QVERIFY(WindowsMetafileWellFormed(Wmf()));
        QVERIFY(!WindowsMetafileWellFormed(wmf.left(wmf.size() - 2))); // the end record cut
        QVERIFY(!WindowsMetafileWellFormed(wmf.left(60)));
        QByteArray small = wmf;
        small[22 + 18] = 2; // a record of two words
        QVERIFY(!WindowsMetafileWellFormed(small));
        QVERIFY(!WindowsMetafileWellFormed(Emf()));
        QVERIFY(RenderWindowsMetafile(small).isNull());
        QVERIFY(RenderWindowsMetafile(Emf()).isNull());
        if (!CanRenderWindowsMetafile())
            QSKIP("built without the metafile library");

        const QImage drawn = RenderWindowsMetafile(wmf);
        QVERIFY(!drawn.isNull());
        QVERIFY(drawn.width() > 10 && drawn.width() < 40);
        QVERIFY(near(centre(drawn), Qt::red));

        // Loaded into both boxes: shown, stored as they came, shown again after reopening; the
        // page-1 decoder draws it too.
        load(foto3(), "pianta.wmf", wmf);
        load(foto1(), "pianta.WMF", wmf);
        QVERIFY(messages().isEmpty());
        reopen();
        for (BoundPicture* box : {foto1(), foto3()}) {
            QCOMPARE(box->graphic().format(), PictureFormat::Metafile);
            QVERIFY(!box->picture().isNull());
            QVERIFY(near(centre(box->picture()), Qt::red));
        }
        QCOMPARE(field("S9_Foto")->asBytes(), wmf);
        QCOMPARE(field("S1_FotocopiaAggregato")->asBytes(), wmf);
        QVERIFY(!decoder()->WebPicture()->isEmpty());
        QCOMPARE(decoder()->WebPicture()->bytes(), wmf);
    }

    void emptyCaptionPainted() {
        m_page3->show();
        const QImage empty = foto3()->grab().toImage();
        load(foto3(), "p.png", Encode(Sample({400, 400}), "png")); // larger than the box: clipped
        const QImage full = foto3()->grab().toImage();
        QVERIFY(empty != full);
        QCOMPARE(full.size(), foto3()->size());
        QVERIFY(near(full.pixelColor(10, 10), Qt::red));
        QVERIFY(near(full.pixelColor(foto3()->width() - 10, 10), Qt::blue));
    }

    // --- hostile, broken and very large pictures ---------------------------------------------

    void slowProgressiveJpeg() {
        // A DC scan and 20000 one-band AC scans over 4000 x 3000 pixels: a few hundred kilobytes
        // that cost the decoder a full pass over the picture per scan.
        const QByteArray jpeg = ProgressiveJpegManyScans({4000, 3000}, 20000);
        const JpegLayout layout = ScanJpeg(jpeg);
        QVERIFY(layout.wellFormed && layout.complete && layout.progressive);
        QCOMPARE(layout.scans, 20001);
        QCOMPARE(layout.size, QSize(4000, 3000));
        setStored("S9_Foto", jpeg);
        setStored("S1_FotocopiaAggregato", jpeg);
        auto bothDone = [this] { return !foto1()->decoding() && !foto3()->decoding(); };

        // Far more scans than any camera writes: refused before decoding.
        QElapsedTimer clock;
        clock.start();
        reopen();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!foto1()->hasPicture() && !foto3()->hasPicture());

        // With the scan limit lifted the time limit ends the decoding; the window answers all
        // the while, the boxes end with their caption and the bytes stay as they are.
        LimitsKept kept;
        CurrentPictureLimits().maxJpegScans = 1 << 30;
        CurrentPictureLimits().timeLimitMs = 1500;
        // The pages appear while the pictures decode, and are painted again and again meanwhile,
        // as when the user scrolls.
        QTimer painting;
        connect(&painting, &QTimer::timeout, this, [this] {
            m_page1->repaint();
            m_page3->repaint();
        });
        painting.start(30);
        clock.restart();
        const QList<qint64> pause = pauses(
            [this] {
                reopenStart();
                m_page1->show();
                m_page3->show();
            },
            bothDone, 30000);
        painting.stop();
        const qint64 took = clock.elapsed();
        qInfo("slow JPEG ended after %lld ms, longest pauses of the window %lld and %lld ms", took,
              pause.value(0), pause.value(1));
        // Every event within 100 ms; one pause of up to 300 ms is left to the scheduling of a
        // busy test machine (a decoding on this thread would stop it for the whole 1500 ms).
        QVERIFY2(pause.value(0) < 300 && pause.value(1) < 100,
                 qPrintable(QStringLiteral("%1 %2").arg(pause.value(0)).arg(pause.value(1))));
        QVERIFY(bothDone());
        QVERIFY2(took >= 1400 && took < 4000, qPrintable(QString::number(took)));
        QVERIFY(showsCaption(foto1()));
        QVERIFY(showsCaption(foto3()));
        QVERIFY(decoder()->WebPicture()->isEmpty());
        QCOMPARE(field("S9_Foto")->asBytes(), jpeg);
        QCOMPARE(field("S1_FotocopiaAggregato")->asBytes(), jpeg);
        QVERIFY(messages().isEmpty());

        // Closing the form cancels a decoding that is still running: the worker stops at once.
        CurrentPictureLimits().timeLimitMs = 120000;
        reopenStart();
        QTest::qWait(300);
        QVERIFY(foto3()->decoding());
        ds().close();
        QVERIFY(bothDone());
        clock.restart();
        QThreadPool* threads = QCoreApplication::instance()->findChild<QThreadPool*>("PictureDecoding");
        QVERIFY(threads);
        QVERIFY(threads->waitForDone(3000));
        qInfo("cancelled decodings stopped after %lld ms", clock.elapsed());
        QVERIFY(!foto3()->hasPicture());
    }

    void decodedOncePerOpen() {
        const QByteArray good = Encode(Sample(), "jpg");
        const QByteArray broken = Encode(Sample({200, 150}), "png").left(300); // a PNG cut short
        setStored("S9_Foto", good);
        setStored("S1_FotocopiaAggregato", broken);
        for (int round = 0; round < 2; ++round) {
            const int before = PictureDecodeCount();
            reopen();
            // The record is shown twice as the form opens; each picture is decoded once.
            QCOMPARE(PictureDecodeCount() - before, 2);
            QVERIFY(foto3()->hasPicture());
            QVERIFY(!foto1()->hasPicture());
            // Shown again while the form stays open (another field edited and posted): nothing
            // is decoded again, neither the good picture nor the one that failed.
            field("S1_Squadra")->setValue(QStringLiteral("7"));
            ds().post();
            ds().edit();
            ds().post();
            settle();
            QCOMPARE(PictureDecodeCount() - before, 2);
            QCOMPARE(field("S1_FotocopiaAggregato")->asBytes(), broken);
        }
    }

    void hundredMegapixelJpeg() {
        // 10000 x 10000 pixels: the left half dark, the right half light.
        const QByteArray jpeg = HalvesJpeg({10000, 10000});
        QCOMPARE(ScanJpeg(jpeg).size, QSize(10000, 10000));
        m_page1->show();
        load(foto1(), "telefono.jpg", jpeg);
        QVERIFY(messages().isEmpty());
        QVERIFY(foto1()->hasPicture());
        QCOMPARE(field("S1_FotocopiaAggregato")->asBytes(), jpeg);
        for (int round = 0; round < 2; ++round) {
            reopen();
            QCOMPARE(foto1()->graphic().format(), PictureFormat::Jpeg);
            QCOMPARE(foto1()->graphic().naturalSize(), QSize(10000, 10000));
            QCOMPARE(foto1()->graphic().bytes(), jpeg);
            QCOMPARE(field("S1_FotocopiaAggregato")->asBytes(), jpeg);
            // Only what the box shows was decoded, at the picture's natural size: the border of the
            // halves lies at the middle of the box.
            const QSize inside = foto1()->contentsRect().size();
            QVERIFY(foto1()->picture().width() <= inside.width() + 2);
            QVERIFY(foto1()->picture().height() <= inside.height() + 2);
            const QImage shot = foto1()->grab().toImage();
            const QPoint c = foto1()->contentsRect().center();
            QVERIFY(near(shot.pixelColor(c.x() - 20, c.y()), QColor(64, 64, 64)));
            QVERIFY(near(shot.pixelColor(c.x() + 20, c.y()), QColor(192, 192, 192)));
            QVERIFY(near(shot.pixelColor(c.x() - 400, c.y() - 180), QColor(64, 64, 64)));
        }
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM"))
                    qInfo("peak memory of the test so far: %s", line.simplified().constData());

        // A picture larger than its box, copied: the clipboard gets all of it.
        load(foto3(), "grande.png", Encode(Sample({800, 500}), "png"));
        QVERIFY(foto3()->picture().width() < 800);
        foto3()->actCopy()->trigger();
        const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
        QCOMPARE(copied.size(), QSize(800, 500));
        QVERIFY(near(copied.pixelColor(5, 5), Qt::red));
        QVERIFY(near(copied.pixelColor(795, 5), Qt::blue));
    }

    void brokenPicturesRefused() {
        const QByteArray png = Encode(Sample(), "png");
        const QByteArray cutWmf = WmfRectangle().left(60);
        // An enhanced metafile header followed by random bytes, as many as the header says.
        QByteArray randomEmf = Emf().left(88);
        randomEmf.replace(48, 4, QByteArray("\x20\x01\x00\x00", 4)); // 288 bytes in all
        QRandomGenerator random(20);
        while (randomEmf.size() < 288)
            randomEmf.append(char(random.bounded(256)));
        const QByteArray jpeg = Encode(Sample({200, 150}), "jpg");
        const QByteArray cutJpeg = jpeg.left(jpeg.size() * 2 / 3);
        QVERIFY(EnhancedMetafileWellFormed(Emf()));
        QVERIFY(!EnhancedMetafileWellFormed(randomEmf));
        QVERIFY(!ScanJpeg(cutJpeg).complete);
        QVERIFY(ScanJpeg(jpeg).complete);

        // Loaded: refused with the format's message, the previous picture kept.
        load(foto3(), "buona.png", png);
        load(foto3(), "tagliato.wmf", cutWmf);
        load(foto3(), "casuale.emf", randomEmf);
        load(foto3(), "tagliata.jpg", cutJpeg);
        QCOMPARE(messages(),
                 (QStringList{"Metafile is not valid", "Metafile is not valid", "JPEG image is not valid"}));
        QCOMPARE(foto3()->graphic().format(), PictureFormat::Png);
        QCOMPARE(foto3()->picture().size(), QSize(40, 30));
        QCOMPARE(field("S9_Foto")->asBytes(), png);

        // Stored: no picture, no message, the bytes kept.
        for (const QByteArray& bytes : {cutWmf, randomEmf, cutJpeg}) {
            setStored("S9_Foto", bytes);
            setStored("S1_FotocopiaAggregato", bytes);
            reopen();
            QVERIFY(!foto3()->hasPicture());
            QVERIFY(!foto1()->hasPicture());
            QCOMPARE(field("S9_Foto")->asBytes(), bytes);
        }
        QCOMPARE(messages().size(), 3);
    }

    void onlyTheBoxFormatsDecoded() {
        // Pictures the image library reads but no picture box knows.
        QByteArray ppm("P6\n2 2\n255\n");
        ppm += QByteArray(12, '\x7F');
        const QByteArray xpm(
            "/* XPM */\nstatic char* x[] = {\"2 2 1 1\", \"a c #FF0000\", \"aa\", \"aa\"};\n");
        for (const QByteArray& bytes : {ppm, xpm}) {
            QVERIFY(!QImage::fromData(bytes).isNull());
            TWebPicture picture;
            try {
                picture.loadFromBytes(bytes);
                QFAIL("decoded");
            } catch (const VarnoError& e) {
                QCOMPARE(e.message(), TWebPicture::ErrInvalidImage);
            }
            setStored("S1_FotocopiaAggregato", bytes);
            reopen();
            QVERIFY(!foto1()->hasPicture());
            QVERIFY(decoder()->WebPicture()->isEmpty());
            QCOMPARE(field("S1_FotocopiaAggregato")->asBytes(), bytes);
        }
    }

    void focusRectangle() {
        QImage green(500, 500, QImage::Format_RGB32);
        green.fill(Qt::green);
        load(foto3(), "verde.png", Encode(green, "png"));
        m_page3->show();
        m_page3->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page3.get()));
        QVERIFY(!foto3()->hasFocus());
        const QImage plain = foto3()->grab().toImage();
        const QRect inside = foto3()->contentsRect();
        // Differences along the inner edge of the box, where the rectangle is drawn.
        auto edgeMarks = [&](const QImage& shot) {
            int marks = 0;
            for (int x = inside.left() + 1; x < inside.right() - 1; ++x)
                marks += shot.pixel(x, inside.top() + 1) != plain.pixel(x, inside.top() + 1) ? 1 : 0;
            return marks;
        };
        QTest::mouseClick(foto3(), Qt::LeftButton, {}, inside.center());
        QVERIFY(foto3()->hasFocus());
        const QImage clicked = foto3()->grab().toImage();
        QVERIFY(edgeMarks(clicked) > 10);
        // The picture itself is not tinted.
        QCOMPARE(QColor(clicked.pixel(inside.center())), QColor(Qt::green));
        QCOMPARE(clicked.copy(inside.adjusted(4, 4, -4, -4)), plain.copy(inside.adjusted(4, 4, -4, -4)));
        // Reached by Tab: the same look.
        m_page3->control(QStringLiteral("MmS9_Annotazioni"))->setFocus(Qt::OtherFocusReason);
        QVERIFY(!foto3()->hasFocus());
        foto3()->setFocus(Qt::TabFocusReason);
        QCOMPARE(foto3()->grab().toImage(), clicked);
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
