// kv39's menu and its state: the values saved at start-up that option G
// writes back instead of the live ones.
#pragma once

#include "core/session.h"

namespace kv {

inline constexpr float kTransmitToneHz = 500.0f;

// One run of kv39 between two restarts.
struct TransmitSession {
  explicit TransmitSession(Console& console);
  Session session;
  float saved_tone_hz = 0;           // tone_hz as read; the live tone is 500 Hz
  float saved_pileup_min_speed = 0;  // pileup_min_speed as read; live, it is the working speed
};

enum class MenuResult { restart, leave };

// Draws the menu and serves it until R or S. E, G, M and T return to a
// freshly drawn menu.
MenuResult transmit_menu(TransmitSession& t);

// Option G: the file as read, with the live element lengths and memories but
// the tone and pile-up minimum speed saved at start-up; then one bell.
void save_transmit_settings(TransmitSession& t);

}  // namespace kv
