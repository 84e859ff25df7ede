#pragma once
// The world's sound: the bank from data/sounds.json, the cues that world events play, the
// tune each scene wants, and the player's volume, sent to an output when one is attached
// (the runner attaches SDL's device unless --mute). Sound never feeds back into the game:
// nothing here writes to the world, and the bank is read whether or not anything plays,
// so that a run logs the same lines either way.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/sound_bank.h"
#include "engine/core/events.h"
#include "engine/core/world_impl.h"

namespace ek {

class AudioOutput;

inline constexpr const char* kVolumeKey = "SoundVolume";
inline constexpr const char* kMutedKey = "SoundMuted";
inline constexpr float kDefaultVolume = 0.8f;

class AudioSystem final : public Subsystem, public WorldListener {
public:
    explicit AudioSystem(WorldImpl& w);
    ~AudioSystem() override;
    int order() const override { return 80; }
    // Sends the volume and the scene's tune to the output. A focus loss silences it
    // until the player's next tap or key.
    void begin_frame(float unscaled_dt) override;
    bool suspended() const { return suspended_; }

    // The output sounds go to (null: none). It must outlive the world or be detached first.
    void attach(AudioOutput* out);
    const SoundBank& bank() const { return bank_; }
    // Another bank from now on (sounds.json read again): the output's sounds are made
    // anew, the scene's tune is asked for again, the counts stay by name.
    void replace_bank(SoundBank bank);
    void play(std::string_view name);  // an unknown name is logged once
    void play(int sound);
    // How often a sound was asked for, heard or not.
    int requests(std::string_view name) const;
    // The tune the loaded scene wants, or -1.
    int wanted_tune() const { return want_tune_; }

    void instantiated(const Object& root) override;
    void destroyed(const Object& o) override;
    void activation(const Object& o, bool on) override;
    void scene_loaded(const std::string& name, int index) override;

private:
    void cue(CueEvent e, const std::string& object_name);
    float gain() const;  // 0 when muted
    WorldImpl& w_;
    SoundBank bank_;
    AudioOutput* out_ = nullptr;
    std::vector<int> requests_;
    std::set<std::string, std::less<>> reported_;
    int want_tune_ = -1;
    int sent_tune_ = -2;  // nothing sent yet
    float sent_gain_ = -1;
    bool suspended_ = false;
};

}  // namespace ek
