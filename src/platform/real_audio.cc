// Placeholder until the audio adapters land.
#include "platform/real_audio.h"

namespace kv {

namespace {
class NullOutput : public ToneOutput {
 public:
  void sound(const ToneRequest&) override {}
  void drain() override {}
  void release() override {}
  void reacquire() override {}
};
}  // namespace

std::unique_ptr<ToneOutput> open_tone_output(std::string_view, std::string& notice) {
  notice.clear();
  return std::make_unique<NullOutput>();
}

}  // namespace kv
