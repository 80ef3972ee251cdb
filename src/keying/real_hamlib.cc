#include <hamlib/rig.h>

#include "keying/real_cat.h"

namespace kv {

namespace {

class HamlibLink : public CatLink {
 public:
  explicit HamlibLink(RIG* rig) : rig_(rig) {}
  ~HamlibLink() override {
    rig_close(rig_);
    rig_cleanup(rig_);
  }

  bool send_morse(std::string_view text, std::string& error) override {
    return check(rig_send_morse(rig_, RIG_VFO_CURR, std::string(text).c_str()), error);
  }
  bool stop_morse(std::string& error) override {
    return check(rig_stop_morse(rig_, RIG_VFO_CURR), error);
  }
  bool set_speed(int wpm, std::string& error) override {
    value_t v{};
    v.i = wpm;
    return check(rig_set_level(rig_, RIG_VFO_CURR, RIG_LEVEL_KEYSPD, v), error);
  }

 private:
  static bool check(int rc, std::string& error) {
    if (rc == RIG_OK) return true;
    error = std::string("Hamlib: ") + rigerror(rc);
    return false;
  }
  RIG* rig_;
};

}  // namespace

std::unique_ptr<CatLink> open_hamlib(int model, const std::string& path, int baud,
                                     std::string& error) {
  // Hamlib reports on stderr, which is the terminal here.
  rig_set_debug(RIG_DEBUG_NONE);
  RIG* rig = rig_init(static_cast<rig_model_t>(model));
  if (rig == nullptr) {
    error = "Hamlib no conoce el modelo " + std::to_string(model);
    return nullptr;
  }
  int rc = rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), path.c_str());
  if (rc == RIG_OK && baud > 0)
    rc = rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"), std::to_string(baud).c_str());
  if (rc == RIG_OK) rc = rig_open(rig);
  if (rc != RIG_OK) {
    error = "Hamlib no abre el equipo en " + path + ": " + rigerror(rc);
    rig_cleanup(rig);
    return nullptr;
  }
  return std::make_unique<HamlibLink>(rig);
}

}  // namespace kv
