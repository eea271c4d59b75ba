// The camera view and grid on Qt's offscreen platform: the time of one paint of a D1 frame
// (stretched into a 400 x 300 area, and at its natural size, whole and zoomed 4x), what the view's packet path adds
// to the decode itself and what a screen's cap of 60 pictures a second saves of it, and the resident
// memory of 64 empty views and of the whole process after playing 16 D1 channels and clearing the views.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "playback/ChannelListener.h"
#include "playback/ChannelView.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/WorkerPause.h"
#include "recording/RecordingWriter.h"
#include "ui/shell/WindowMessage.h"
#include "ui/views/CCamera.h"
#include "ui/views/CCameraWindow.h"
#include "ui/views/CameraWindowOwner.h"
#include "video/DecodedFrame.h"
#include "video/FrameDecoder.h"
#include "video/StreamEncoder.h"
#include "video/TestPattern.h"

namespace {

constexpr uint32_t kD1Width = 704;
constexpr uint32_t kD1Height = 480;
constexpr int kPaints = 200;

// The main dialog's part for the views: it takes the position reports and holds the player core.
class BenchDialog : public CameraWindowOwner {
public:
    BenchDialog() : messages([](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; })
    {
        grid.Create(nullptr);
        grid.dialog = this;
    }
    ~BenchDialog() override
    {
        // As the dialog does: the views no longer find the core (and its pool) once it is going.
        PlayerSession* gone = session;
        session = nullptr;
        delete gone;
        grid.Destroy();
    }
    const WindowHandle& OwnerWindow() const override { return messages.Handle(); }
    PlayerSession* Session() const override { return session; }

    MessageWindow messages;
    PlayerSession* session = new PlayerSession();
    CCameraWindow grid;
};

// H.264 D1 packets of the test pattern, a key frame every 25.
std::vector<PacketSpec> D1Packets(uint32_t count, uint32_t seed)
{
    StreamEncoder encoder;
    if (encoder.Open(kVideoCodecH264, kD1Width, kD1Height, 25, 25) != 0) {
        fprintf(stderr, "cannot open the H.264 encoder\n");
        exit(1);
    }
    std::vector<uint8_t> picture(kD1Width * kD1Height * 3);
    std::vector<PacketSpec> packets;
    uint8_t sequence = 0;
    for (uint32_t i = 0; i < count; ++i) {
        DrawTestPattern(picture.data(), kD1Width, kD1Height, i, seed);
        PacketSpec spec;
        spec.type = 0x45;
        spec.time = 1267798029 + i / 25;
        spec.hundredths = static_cast<uint8_t>(i % 25 * 4);
        bool key = false;
        encoder.Encode(picture.data(), &spec.payload, &key);
        sequence = key ? 0 : static_cast<uint8_t>(sequence + 1);
        spec.sequence = sequence;
        packets.push_back(spec);
    }
    return packets;
}

double PaintMilliseconds(CCamera* view)
{
    const double seconds = BestSeconds("paint", [&] {
        for (int i = 0; i < kPaints; ++i) {
            view->repaint();
        }
        return true;
    });
    return seconds / kPaints * 1000.0;
}

void BenchPaint(const std::vector<std::vector<uint8_t>>& packets)
{
    BenchDialog dialog;
    dialog.grid.CreateViews(1);
    dialog.grid.show();
    CCamera* view = dialog.grid.View(0);
    CCamera::OnChannelPacket(view, 1026, packets[0].data(), static_cast<uint32_t>(packets[0].size()));
    dialog.grid.SetOriginalSize(0);
    dialog.grid.resize(400, 320);
    QApplication::processEvents();
    printf("paint, D1 stretched into 400 x 300: %.3f ms\n", PaintMilliseconds(view));
    dialog.grid.SetOriginalSize(1);
    dialog.grid.resize(800, 620);
    QApplication::processEvents();
    printf("paint, D1 at natural size:          %.3f ms\n", PaintMilliseconds(view));
    // The recording's own pixels of a quarter of the picture, each drawn as a 4 x 4 block, and the
    // overview in the corner.
    view->ZoomBy(4.0);
    printf("paint, D1 zoomed 4x at natural size: %.3f ms  (target <= 2 ms)\n", PaintMilliseconds(view));
    dialog.grid.SetOriginalSize(0);
    dialog.grid.resize(400, 320);
    QApplication::processEvents();
    printf("paint, D1 zoomed 4x into 400 x 300: %.3f ms\n", PaintMilliseconds(view));
    view->ResetZoom();
    // A cell of 64 cameras in a small window: the title bar's name gives way and its time is set
    // smaller or on two lines, measured anew at every paint.
    dialog.grid.resize(61, 53);
    QApplication::processEvents();
    printf("paint, D1 into a 64-camera cell (61 x 53): %.3f ms\n", PaintMilliseconds(view));
}

void BenchPacketPath(const std::vector<std::vector<uint8_t>>& packets)
{
    FrameDecoder* decoder = CreateFrameDecoder();
    DecodedFrame frame;
    AllocateFramePixels(&frame);
    const double bare = BestSeconds("decode", [&] {
        for (const auto& packet : packets) {
            DecodeVideoPacket(packet.data(), static_cast<uint32_t>(packet.size()), decoder, &frame);
        }
        return true;
    });
    DestroyFrameDecoder(decoder);
    FreeFramePixels(&frame);

    BenchDialog dialog;
    dialog.grid.CreateViews(1);
    CCamera* view = dialog.grid.View(0);
    const double viewed = BestSeconds("view", [&] {
        for (const auto& packet : packets) {
            CCamera::OnChannelPacket(view, 1026, packet.data(), static_cast<uint32_t>(packet.size()));
        }
        QApplication::processEvents();
        return true;
    });
    printf("packet path, %zu D1 H.264 packets: decode %.1f ms, through the view %.1f ms (+%.1f %%)\n",
           packets.size(), bare * 1000, viewed * 1000, (viewed / bare - 1) * 100);
}

// A view drawn 400 x 300 on a screen of `shownPerSecond` pictures a second, counting the pictures shown.
class CappedView : public ChannelListener {
public:
    explicit CappedView(uint32_t shownPerSecond)
    {
        settings.areaWidth = 400;
        settings.areaHeight = 300;
        settings.shownPerSecond = shownPerSecond;
        channel.Listen(this);
        channel.Create();
    }
    FeedSettings PictureSettings() override { return settings; }
    void Repaint() override { ++shown; }
    FeedSettings settings;
    int32_t shown = 0;
    ChannelView channel;
};

void BenchShownCap(const std::vector<std::vector<uint8_t>>& packets)
{
    double seconds[2] = {};
    int32_t shown[2] = {};
    const uint32_t caps[2] = {0, 60};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<CappedView> view;
        seconds[i] = BestSecondsAfter(
            "capped",
            [&] {
                view = std::make_unique<CappedView>(caps[i]);
                return true;
            },
            [&] {
                for (const auto& packet : packets) {
                    ChannelView::OnChannelPacket(&view->channel, 0, packet.data(),
                                                 static_cast<uint32_t>(packet.size()));
                }
                shown[i] = view->shown;
                return true;
            });
    }
    printf("packet path, %zu D1 H.264 packets into 400 x 300: every picture shown %.1f ms, at most 60 a second "
           "%.1f ms (%d shown, -%.1f %%)\n",
           packets.size(), seconds[0] * 1000, seconds[1] * 1000, shown[1], (1 - seconds[1] / seconds[0]) * 100);
}

void BenchMemory(const std::string& directory, const std::vector<PacketSpec>& specs)
{
    BenchDialog dialog;
    dialog.grid.resize(1280, 960);
    dialog.grid.show();
    const long before = ResidentKilobytes();
    dialog.grid.CreateViews(64);
    QApplication::processEvents();
    printf("64 empty views: %.1f MB resident more than none\n", (ResidentKilobytes() - before) / 1024.0);

    // 16 D1 channels, each the same stream, played to the end at the fastest speed.
    const std::string media = directory + "/views16.kvr";
    const std::string index = directory + "/views16.idx";
    RecordingWriter writer;
    writer.Create(media, index);
    for (const PacketSpec& stream : specs) {
        for (uint16_t channel = 0; channel < 16; ++channel) {
            PacketSpec spec = stream;
            spec.unit = static_cast<uint16_t>(channel / 4);
            spec.channel = static_cast<uint16_t>(channel % 4 + 1);
            writer.WritePacket(spec);
        }
    }
    writer.Close();
    QelSmartHandler* handler = dialog.session->Engine()->smartHandler;
    QelSmartControlThread* control = dialog.session->Engine()->controlThread;
    ConnectPlaybackEngine(dialog.session->Engine(), &dialog.grid, nullptr, nullptr);
    if (handler->mediaFileMng.Open(media.c_str(), index.c_str()) != 0) {
        fprintf(stderr, "cannot open %s\n", media.c_str());
        exit(1);
    }
    handler->rate = kFastestRate;
    const uint32_t pauses = control->workerPauses.load();
    control->SetSmartHandler(handler);
    control->BeginThread();
    while (WaitForWorkerPause(*control, pauses, 5) == kWorkerStillBusy) {
        QApplication::processEvents();
    }
    QApplication::processEvents();
    printf("16 D1 channels played: %.1f MB resident (whole process)\n", ResidentKilobytes() / 1024.0);
    control->EndThread();
    control->WaitThreadEnd();
    dialog.grid.ClearViews();
    QApplication::processEvents();
    printf("  after ClearViews:    %.1f MB resident (whole process)\n", ResidentKilobytes() / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string directory = BenchDirectory(argc, argv);
    QApplication app(argc, argv);
    const std::vector<PacketSpec> specs = D1Packets(50, 1);
    std::vector<std::vector<uint8_t>> packets;
    for (const PacketSpec& spec : specs) {
        packets.push_back(BuildPacket(spec));
    }
    BenchMemory(directory, specs);
    BenchPaint(packets);
    BenchPacketPath(packets);
    BenchShownCap(packets);
    return 0;
}
