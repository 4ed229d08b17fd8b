// PC_VIDEO: every frame the screen shows and the mixed sound, recorded on the
// machine's clock into a video file through FFmpeg's libraries (loaded at the first
// recording): FFV1 and FLAC in Matroska (.mkv), whose frames decode to the screen's
// exact pixels, or VP9 and Opus in WebM (.webm). The screen is looked at 70 times a
// second of machine time and a frame is written when it changed; on the virtual
// clock the file is the same on every run. The picture keeps the size of the first
// mode shown; a mode of another size is scaled to it by the nearest pixel.
// Not in the page (web/CMakeLists.txt leaves it out): the browser records nothing.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"
#include "platform/devices/video/vga.h"
#include "platform/host/audio_mix.h"
#include "platform/host/ffmpeg_library.h"
#include "platform/host/hosts.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

// Clocks of machine time between two looks at the screen, rounded down to a whole number.
constexpr uint64_t kFrameClocks = kPitHz / 70;
// The video's time base: a video pts is a count of milliseconds.
constexpr AVRational kMilliseconds{1, 1000};
// 320 x 200 and 640 x 400 shown at 4:3.
constexpr AVRational kPixelAspect{5, 6};

// Only the characters of `s` are lowered, so `tail` must be given in lower case: "RUN.WEBM" ends
// with ".webm".
bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

// One encoder with its stream and the frame it is fed from. The context and the frame are freed
// here; the stream belongs to the container and goes with it in close().
class Encoder {
public:
    ~Encoder() {
        avcodec_free_context(&context);
        av_frame_free(&frame);
    }
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
};

// A timer on the machine calls look(), which gathers sound each time and writes a picture when it
// differs from the last. The file is opened at the first picture, and finish() completes it. The
// first failure sets failed_, after which nothing more is encoded.
class VideoRecorder {
public:
    // path_ is declared before webm_, so it is already set when webm_ is worked out from it.
    VideoRecorder(Machine& m, std::string path) : m_(m), path_(std::move(path)), webm_(endsWith(path_, ".webm")) {
        tick_.fire = [this] {
            look();
            // Counted from the time the tick was due, not from now, so a late tick does not shift
            // the ones after it.
            tick_.when += kFrameClocks;
        };
        tick_.when = m_.now();
        // The machine gets the address of tick_, and the callback holds `this`: the recorder must
        // stay where it is until the timer is removed.
        m_.addTimer(&tick_);
        if (SoundHardware* hw = soundHardware()) {
            hw->listen();
            // Sound from before the recorder was attached is left out.
            audioAt_ = hw->timeline().finished;
        }
    }
    // The timer goes first, so that no tick can reach a closed recorder. Without a finish() before
    // it, close() frees everything but writes no trailer.
    ~VideoRecorder() {
        m_.removeTimer(&tick_);
        close();
    }

    // At the end of the run: the last sound, the last frame held to the end, the file closed.
    void finish() {
        // Both the shutdown step and the host call this; the second call does nothing.
        if (finished_) return;
        finished_ = true;
        takeSound();
        // If no picture ever came, the file is opened here at 320 x 200 and gets a black frame, so
        // the sound still has a file to go to.
        if (!failed_ && !open_) openFile(320, 200);
        if (open_ && !failed_) {
            int64_t end = int64_t(m_.now() * 1000 / kPitHz);
            if (end > lastPts_) writeFrame(end);
            // The order matters: the remaining sound goes in before the encoders are drained,
            // since a drained encoder takes no more frames, and the trailer comes after the last
            // packet.
            flushSound(true);
            drain(video_.get(), nullptr);
            drain(audio_.get(), nullptr);
            if (av_write_trailer(format_) < 0) fail("the file could not be finished");
        }
        close();
    }

private:
    // Prints only the first reason. What is already allocated stays until close().
    void fail(const char* why) {
        if (!failed_) std::fprintf(stderr, "pc: PC_VIDEO='%s': %s; the recording stops\n", path_.c_str(), why);
        failed_ = true;
    }

    // The screen as the window would show it, graphics or the text screen drawn in it.
    bool screen(ScreenImage& image) {
        // Graphics come first; the text screen is tried only when there is no graphics view.
        // renderTextScreen can be unset, so it is tested before the call.
        ScreenView v;
        if (viewGraphicsScreen(v)) {
            image.width = v.width;
            image.height = v.height;
            image.pixels.assign(v.pixels, v.pixels + size_t(v.width) * size_t(v.height));
            image.dac = *v.dac;
            return true;
        }
        return m_.config().text == TextDisplay::Window && renderTextScreen && renderTextScreen(image);
    }

    void look() {
        if (failed_ || finished_) return;
        // Before any early return, so that the sound is fetched from the timeline even while the
        // picture stands still.
        takeSound();
        ScreenImage image;
        if (!screen(image)) return;
        // The palette counts as part of the picture: a fade that changes only the DAC gives new
        // frames. On an unchanged picture the sound waits in pending_ until the next change or
        // finish().
        if (open_ && image.width == shown_.width && image.height == shown_.height && image.pixels == shown_.pixels &&
            image.dac == shown_.dac)
            return;
        if (!open_ && !openFile(image.width, image.height)) return;
        shown_ = std::move(image);
        int64_t pts = int64_t(m_.now() * 1000 / kPitHz);
        // Timestamps must grow from frame to frame, so one that falls in the same millisecond as
        // the last is moved one further.
        if (pts <= lastPts_) pts = lastPts_ + 1;
        writeFrame(pts);
        flushSound(false);
    }

    // The frame shown, in the stream's size (another mode's picture scaled to it).
    void writeFrame(int64_t pts) {
        // Starts as zeros, which is the black picture written when nothing has been shown yet
        // (shown_.width is 0).
        std::vector<uint8_t> bgr0(size_t(width_) * size_t(height_) * 4);
        if (shown_.width > 0) {
            std::array<uint32_t, 256> colour;
            for (int i = 0; i < 256; ++i) {
                // Six bits to eight, with the top two bits repeated at the bottom so that full
                // stays full: 63 gives 252 | 3 = 255, 42 gives 168 | 2 = 170, 0 stays 0.
                auto widen = [](uint8_t six) { return uint32_t((six << 2) | (six >> 4)); };
                // The DAC holds red, green, blue; here blue takes the lowest byte, so that on a
                // little-endian machine the copied word lies in memory as B, G, R, 0.
                colour[size_t(i)] = widen(shown_.dac[size_t(i) * 3 + 2]) | widen(shown_.dac[size_t(i) * 3 + 1]) << 8 |
                                    widen(shown_.dac[size_t(i) * 3]) << 16;
            }
            for (int y = 0; y < height_; ++y) {
                // Nearest row by integer division: with a stream of 200 rows and a picture of 400,
                // row 100 reads row 200 and the odd rows are skipped. Columns work the same way
                // below.
                const uint8_t* row = shown_.pixels.data() + size_t(y * shown_.height / height_) * size_t(shown_.width);
                uint8_t* out = bgr0.data() + size_t(y) * size_t(width_) * 4;
                for (int x = 0; x < width_; ++x) {
                    uint32_t c = colour[row[x * shown_.width / width_]];
                    std::memcpy(out + size_t(x) * 4, &c, 4);
                }
            }
        }
        AVFrame* f = video_->frame;
        // The encoder may still hold a reference to the buffer of the frame before; this gives the
        // frame a buffer of its own before it is overwritten.
        if (av_frame_make_writable(f) < 0) return fail("no memory for a frame");
        const uint8_t* source[1] = {bgr0.data()};
        int stride[1] = {width_ * 4};
        // Set only for WebM, where it turns BGR0 into YUV 4:2:0 at the same size.
        if (scale_) {
            sws_scale(scale_, source, stride, 0, height_, f->data, f->linesize);
        } else {
            // Row by row, because the frame's lines may be padded beyond width * 4 bytes.
            for (int y = 0; y < height_; ++y)
                std::memcpy(f->data[0] + size_t(y) * size_t(f->linesize[0]),
                            bgr0.data() + size_t(y) * size_t(stride[0]), size_t(stride[0]));
        }
        f->pts = pts;
        lastPts_ = pts;
        encode(video_.get(), f);
    }

    // The mix the audio device hears, at the chip's rate, up to now.
    void takeSound() {
        SoundHardware* hw = soundHardware();
        if (!hw) return;
        hw->renderUpToNow();
        const AudioTimeline& t = hw->timeline();
        uint64_t end = t.finished;
        // Slots more than kSize behind the end are given up, and reading goes on from the oldest
        // slot within that distance.
        if (end - audioAt_ > AudioTimeline::kSize) audioAt_ = end - AudioTimeline::kSize;
        for (; audioAt_ < end; ++audioAt_) pending_.push_back(deviceSample(mixedLevel(t, audioAt_)));
    }

    // Whole encoder frames of sound; with `all`, the rest too.
    void flushSound(bool all) {
        if (!open_ || failed_) return;
        AVCodecContext* c = audio_->context;
        // An encoder without a fixed frame size reports 0. openFile() sizes the frame's buffer by
        // the same rule, so a frame of `size` samples fits.
        const int size = c->frame_size > 0 ? c->frame_size : 4096;
        if (swr_) {
            // Resampled to the encoder's 48 kHz first.
            const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(pending_.data())};
            // The samples expected at 48 kHz, with 256 to spare for what the resampler held back
            // earlier.
            int room = int(pending_.size() * 48000 / kSlotRate) + 256;
            std::vector<int16_t> out(static_cast<size_t>(room));
            uint8_t* o[1] = {reinterpret_cast<uint8_t*>(out.data())};
            int n = swr_convert(swr_, o, room, pending_.empty() ? nullptr : in, int(pending_.size()));
            pending_.clear();
            if (n > 0) resampled_.insert(resampled_.end(), out.begin(), out.begin() + n);
            if (all) {
                // No input asks the resampler for the samples it still holds. `out` can be used
                // again, as its first contents are already copied.
                int m = swr_convert(swr_, o, room, nullptr, 0);
                if (m > 0) resampled_.insert(resampled_.end(), out.begin(), out.begin() + m);
            }
        } else {
            resampled_.insert(resampled_.end(), pending_.begin(), pending_.end());
            pending_.clear();
        }
        size_t at = 0;
        // With 2500 samples and a size of 960, two frames go out and 580 samples wait for the next
        // call; with `all` they go out as a short third frame.
        while (resampled_.size() - at >= size_t(size) || (all && at < resampled_.size())) {
            int n = int(std::min(resampled_.size() - at, size_t(size)));
            AVFrame* f = audio_->frame;
            if (av_frame_make_writable(f) < 0) return fail("no memory for sound");
            f->nb_samples = n;
            // Two bytes a sample: 16 bits, one channel.
            std::memcpy(f->data[0], resampled_.data() + at, size_t(n) * 2);
            f->pts = audioPts_;
            // The sound's time base is one sample, so its pts is the count of samples sent so far.
            audioPts_ += n;
            encode(audio_.get(), f);
            at += size_t(n);
        }
        resampled_.erase(resampled_.begin(), resampled_.begin() + std::ptrdiff_t(at));
    }

    // Packets are fetched after each frame sent, so the encoder's output does not pile up and
    // block the next send.
    void encode(Encoder* e, AVFrame* f) {
        if (failed_) return;
        if (avcodec_send_frame(e->context, f) < 0) return fail("a frame could not be encoded");
        drain(e, f);
    }

    // `f` only tells the two uses apart: null puts the encoder into its flushing mode, and the
    // loop then runs until its last delayed packet is out.
    void drain(Encoder* e, AVFrame* f) {
        if (!f) avcodec_send_frame(e->context, nullptr);
        while (avcodec_receive_packet(e->context, packet_) == 0) {
            // The muxer may choose another time base when the header is written, so the stream's
            // is read here for each packet.
            av_packet_rescale_ts(packet_, e->context->time_base, e->stream->time_base);
            packet_->stream_index = e->stream->index;
            // Takes over the packet's data and leaves packet_ blank for the next round.
            if (av_interleaved_write_frame(format_, packet_) < 0) return fail("the file could not be written");
        }
    }

    // Null when the encoder is missing or memory runs out. The codec is not opened yet: openFile()
    // sets its parameters first.
    std::unique_ptr<Encoder> addStream(const char* codecName) {
        const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
        if (!codec) return nullptr;
        auto e = std::make_unique<Encoder>();
        e->context = avcodec_alloc_context3(codec);
        e->stream = avformat_new_stream(format_, nullptr);
        e->frame = av_frame_alloc();
        if (!e->context || !e->stream || !e->frame) return nullptr;
        e->context->flags |= AV_CODEC_FLAG_BITEXACT;
        e->context->thread_count = 1;
        // Containers with this flag keep the codec's setup data in their own header; the encoder
        // must know before it is opened.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) e->context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return e;
    }

    // On failure the parts already made stay until close(), and failed_ keeps look() from trying
    // again.
    bool openFile(int width, int height) {
        std::string error;
        if (!loadFfmpeg(error)) {
            fail(("FFmpeg's libraries cannot be loaded (" + error + ")").c_str());
            return false;
        }
        av_log_set_level(AV_LOG_ERROR);
        width_ = width;
        height_ = height;
        if (avformat_alloc_output_context2(&format_, nullptr, webm_ ? "webm" : "matroska", path_.c_str()) < 0)
            return fail("the container cannot be made"), false;
        format_->flags |= AVFMT_FLAG_BITEXACT;
        video_ = addStream(webm_ ? "libvpx-vp9" : "ffv1");
        audio_ = addStream(webm_ ? "libopus" : "flac");
        if (!video_ || !audio_) return fail("FFmpeg lacks an encoder for it"), false;

        AVCodecContext* v = video_->context;
        v->width = width;
        v->height = height;
        // 320 x 200 pixels of 5:6 give 1600:1200, which is 4:3.
        v->sample_aspect_ratio = kPixelAspect;
        v->time_base = kMilliseconds;
        v->framerate = {70, 1};
        v->pix_fmt = webm_ ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR0;
        // FFV1 makes every frame a key frame; VP9 has one at least every 140 frames.
        v->gop_size = webm_ ? 140 : 1;
        AVDictionary* options = nullptr;
        if (webm_) {
            // With the bit rate at 0, crf alone sets VP9's quality.
            v->bit_rate = 0;
            av_dict_set(&options, "crf", "30", 0);
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "0", 0);
        } else {
            // Four slices, encoded side by side: the bytes do not depend on the threads.
            av_dict_set(&options, "level", "3", 0);
            // FFV1 knows slices only from level 3 on.
            av_dict_set(&options, "slices", "4", 0);
            av_dict_set(&options, "slicecrc", "1", 0);
            v->thread_count = 4;
            v->thread_type = FF_THREAD_SLICE;
        }
        if (avcodec_open2(v, v->codec, &options) < 0) {
            av_dict_free(&options);
            return fail("the video encoder does not start"), false;
        }
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on
        // both paths.
        av_dict_free(&options);
        AVCodecContext* a = audio_->context;
        a->sample_fmt = AV_SAMPLE_FMT_S16;
        a->sample_rate = webm_ ? 48000 : int(kSlotRate);
        a->time_base = {1, a->sample_rate};
        av_channel_layout_default(&a->ch_layout, 1);
        if (webm_) a->bit_rate = 96000;
        if (avcodec_open2(a, a->codec, nullptr) < 0) return fail("the sound encoder does not start"), false;
        if (webm_) {
            AVChannelLayout mono;
            av_channel_layout_default(&mono, 1);
            if (swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_S16, 48000, &mono, AV_SAMPLE_FMT_S16, int(kSlotRate), 0,
                                    nullptr) < 0 ||
                swr_init(swr_) < 0)
                return fail("the sound cannot be resampled"), false;
            scale_ = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P, SWS_POINT,
                                    nullptr, nullptr, nullptr);
            if (!scale_) return fail("the picture cannot be converted"), false;
        }
        for (Encoder* e : {video_.get(), audio_.get()}) {
            e->stream->time_base = e->context->time_base;
            // Only after the encoders are open, since opening fills in the setup data copied here.
            if (avcodec_parameters_from_context(e->stream->codecpar, e->context) < 0)
                return fail("the streams cannot be described"), false;
        }
        video_->stream->sample_aspect_ratio = kPixelAspect;
        video_->frame->format = v->pix_fmt;
        video_->frame->width = width;
        video_->frame->height = height;
        audio_->frame->format = AV_SAMPLE_FMT_S16;
        audio_->frame->sample_rate = a->sample_rate;
        av_channel_layout_default(&audio_->frame->ch_layout, 1);
        audio_->frame->nb_samples = a->frame_size > 0 ? a->frame_size : 4096;
        if (av_frame_get_buffer(video_->frame, 0) < 0 || av_frame_get_buffer(audio_->frame, 0) < 0)
            return fail("no memory for frames"), false;
        packet_ = av_packet_alloc();
        // The file is first touched here, once encoders and buffers are ready: an earlier failure
        // leaves an existing file of that name as it was.
        if (avio_open(&format_->pb, path_.c_str(), AVIO_FLAG_WRITE) < 0) return fail("it cannot be written"), false;
        AVDictionary* muxing = nullptr;
        av_dict_set(&muxing, "fflags", "+bitexact", 0);
        int written = avformat_write_header(format_, &muxing);
        av_dict_free(&muxing);
        if (written < 0) return fail("its header cannot be written"), false;
        // Set only after the header is written, as finish() writes a trailer only to an open file.
        open_ = true;
        return true;
    }

    // May run twice, from finish() and from the destructor: each pointer is null after it is
    // freed.
    void close() {
        video_.reset();
        audio_.reset();
        av_packet_free(&packet_);
        if (format_) {
            // avformat_free_context does not close the file, so that comes first.
            if (format_->pb) avio_closep(&format_->pb);
            avformat_free_context(format_);
            format_ = nullptr;
        }
        swr_free(&swr_);
        if (scale_) sws_freeContext(scale_);
        scale_ = nullptr;
        open_ = false;
    }

    Machine& m_;
    std::string path_;
    bool webm_;
    TimerEvent tick_;
    bool open_ = false, failed_ = false, finished_ = false;
    int width_ = 0, height_ = 0;
    // The last picture written; a width of 0 means none yet.
    ScreenImage shown_;
    // -1, so that a first frame at 0 ms is accepted.
    int64_t lastPts_ = -1;
    // The next slot of the timeline to be mixed.
    uint64_t audioAt_ = 0;
    int64_t audioPts_ = 0;
    std::vector<int16_t> pending_;    // at the chip's rate
    std::vector<int16_t> resampled_;  // at the encoder's rate
    AVFormatContext* format_ = nullptr;
    std::unique_ptr<Encoder> video_, audio_;
    AVPacket* packet_ = nullptr;
    SwrContext* swr_ = nullptr;
    SwsContext* scale_ = nullptr;
};

// Ends the recording when the machine shuts its hosts down.
class RecorderHost : public Host {
public:
    explicit RecorderHost(std::shared_ptr<VideoRecorder> r) : recorder_(std::move(r)) {}
    void shutdown() override { recorder_->finish(); }

private:
    std::shared_ptr<VideoRecorder> recorder_;
};

}  // namespace

// The shutdown step and the host share the recorder, so it lives until both are gone. Its
// destructor still uses the machine.
void attachVideoRecorder(Machine& m) {
    if (m.config().videoFile.empty()) return;
    auto recorder = std::make_shared<VideoRecorder>(m, m.config().videoFile);
    m.addShutdownStep([recorder] { recorder->finish(); });
    m.addHost(std::make_unique<RecorderHost>(recorder));
}

}  // namespace pc::internal
