// Writes every effect and tune of sounds.json as a 16-bit mono WAV file, to listen to, and
// prints what can be checked without ears: length, peak, loudness, the edges, and for a
// tune the seam where its loop starts again. Built with the game:
//   ./build/dev/sound_preview data /tmp/sounds
// writes /tmp/sounds-swing.wav, ..., /tmp/sounds-keep.wav (the tune twice round).
//   ./build/dev/sound_preview data /tmp/sounds Wave 60
// also plays 60 s of the Wave level with the code player, in game time as a player hears
// it, and writes the mix to /tmp/sounds-play-Wave.wav with its peak.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/app/runner.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "game/register.h"
#include "engine/audio/sound_bank.h"
#include "engine/audio/sound_file.h"
#include "engine/audio/synth.h"
#include "platform/log.h"

namespace {

bool write_wav(const std::string& path, const std::vector<float>& s, int rate) {
    ek::SoundFile f;
    std::string err;
    if (!f.open(path, rate, err)) return false;
    f.add(s.data(), s.size());
    return f.close();
}

struct Stats {
    double peak = 0, rms = 0;
};
Stats measure(const std::vector<float>& s) {
    Stats st;
    for (float v : s) {
        st.peak = std::max(st.peak, static_cast<double>(std::abs(v)));
        st.rms += static_cast<double>(v) * static_cast<double>(v);
    }
    st.rms = s.empty() ? 0 : std::sqrt(st.rms / static_cast<double>(s.size()));
    return st;
}
double db(double v) { return v > 0 ? 20 * std::log10(v) : -999; }

// The code player plays `scene`; each frame's worth of the mix is pulled as a device would.
bool play(const std::string& data, const std::string& scene, double seconds, const std::string& prefix) {
    ek::register_engine_types();
    register_game_types();
    ek::AudioOutput out(ek::AudioOutput::Kind::pulled);
    ek::World w;
    w.set_data_dir(data);
    w.log().set_echo(false);
    w.random().seed(1);
    ek::AudioSystem& audio = ek::impl_of(w).system<ek::AudioSystem>();
    audio.attach(&out);
    if (!w.load_scene_now(scene)) return false;
    Autoplay player;
    const float dt = 1.0f / 60.0f;
    ek::SoundFile mix;
    std::string err;
    const std::string path = prefix + "-play-" + scene + ".wav";
    if (!mix.open(path, audio.bank().rate, err)) return false;
    for (int f = 0; f < static_cast<int>(seconds / dt) && player.step(w); ++f) {
        w.step_frame(dt);
        mix.add(out, dt);
    }
    std::printf("%s, %.1f s played: peak %.1f dB\n", scene.c_str(), static_cast<double>(mix.samples()) / audio.bank().rate,
                db(mix.peak()));
    audio.attach(nullptr);
    return mix.close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_preview DATA_DIR OUT_PREFIX [SCENE SECONDS]\n");
        return 2;
    }
    ek::Log log;
    ek::SoundBank bank;
    ek::load_sound_bank(argv[1], bank, log);
    int errors = 0;
    for (const ek::LogLine& l : log.recent()) errors += l.level == ek::LogLevel::error;
    std::printf("%zu effects, %zu tunes at %d Hz, %d errors\n", bank.sounds.size(), bank.tunes.size(), bank.rate, errors);
    const std::string prefix = argv[2];
    std::printf("%-12s %7s %8s %8s %9s %9s\n", "name", "seconds", "peak dB", "rms dB", "first", "last");
    std::vector<std::vector<float>> effects;
    for (const ek::SoundDef& s : bank.sounds) {
        effects.push_back(ek::synthesise(s, bank.rate));
        const std::vector<float>& pcm = effects.back();
        Stats st = measure(pcm);
        std::printf("%-12s %7.3f %8.1f %8.1f %9.5f %9.5f\n", s.name.c_str(), static_cast<double>(pcm.size()) / bank.rate,
                    db(st.peak), db(st.rms), pcm.empty() ? 0.0 : static_cast<double>(pcm.front()),
                    pcm.empty() ? 0.0 : static_cast<double>(pcm.back()));
        if (!write_wav(prefix + "-" + s.name + ".wav", pcm, bank.rate)) return 1;
    }
    std::vector<std::vector<float>> tunes;
    for (const ek::TuneDef& t : bank.tunes) {
        tunes.push_back(ek::synthesise(t, bank.rate));
        const std::vector<float>& pcm = tunes.back();
        Stats st = measure(pcm);
        // The seam: the last sample of the loop against the first, and the largest step
        // between neighbours anywhere in the loop, for comparison.
        double step = 0;
        for (std::size_t i = 1; i < pcm.size(); ++i) step = std::max(step, static_cast<double>(std::abs(pcm[i] - pcm[i - 1])));
        std::printf("%-12s %7.3f %8.1f %8.1f %9.5f %9.5f  seam %.6f (largest step %.4f)\n", t.name.c_str(),
                    static_cast<double>(pcm.size()) / bank.rate, db(st.peak), db(st.rms), static_cast<double>(pcm.front()),
                    static_cast<double>(pcm.back()), static_cast<double>(std::abs(pcm.back() - pcm.front())), step);
        std::vector<float> twice = pcm;
        twice.insert(twice.end(), pcm.begin(), pcm.end());
        if (!write_wav(prefix + "-" + t.name + ".wav", twice, bank.rate)) return 1;
    }
    // The worst moment of play: every effect at once over the tune, at full volume.
    ek::Mixer mixer(bank.rate);
    std::vector<ek::Mixer::Clip> ec, tc;
    for (auto& e : effects) ec.push_back({e.data(), static_cast<std::uint32_t>(e.size())});
    for (auto& t : tunes) tc.push_back({t.data(), static_cast<std::uint32_t>(t.size())});
    mixer.set_library(ec, tc);
    if (!tc.empty()) mixer.music(0);
    for (std::size_t i = 0; i < ec.size(); ++i) mixer.play(static_cast<int>(i));
    std::vector<float> all(static_cast<std::size_t>(bank.rate) * 2);
    mixer.mix(all.data(), all.size());
    std::printf("everything at once: peak %.1f dB\n", db(measure(all).peak));
    if (!write_wav(prefix + "-everything.wav", all, bank.rate)) return 1;
    if (argc > 4 && !play(argv[1], argv[3], std::atof(argv[4]), prefix)) return 1;
    return errors ? 1 : 0;
}
