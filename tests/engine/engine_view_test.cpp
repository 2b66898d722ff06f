/*
 * Feeds hand-built engine statuses to qv::engine_view and checks the tone, short text and longer
 * explanation it derives. The first test varies the state alone, so each one shows its plain
 * texts; the second fills in account, error code, message or saved session and checks how the
 * explanation changes. Both set the language to English first, because some expected texts are
 * English literals and others come from qv::tr under that same language.
 */
#include "engine/engine_view.hpp"

#include <gtest/gtest.h>

#include "text/languages.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;

// Passing {} for me gives a JSON null, while leaving it out gives an empty object, so the two are
// different inputs.
qv::EngineStatus status(std::string state, Json me = Json::object(), std::string code = "",
                        std::string message = "", bool session = false) {
  qv::EngineStatus s;
  s.state = std::move(state);
  s.me = std::move(me);
  s.err_code = std::move(code);
  s.message = std::move(message);
  s.has_session = session;
  return s;
}

TEST(EngineView, EveryStateItsToneAndTexts) {
  qv::set_current_lang("en");
  struct Case {
    const char* state;
    const char* tone;
    const char* short_text;
    const char* sub_key;
  } cases[] = {
      {"connected", "ok", "Connected", "sub_connected"},
      {"qr", "wait", "Waiting for QR scan", "sub_qr"},
      {"starting", "wait", "Starting", "sub_starting"},
      {"reconnecting", "wait", "Reconnecting", "sub_reconnecting"},
      {"logged_out", "bad", "Logged out", "sub_logged_out"},
      {"conflict", "bad", "Opened elsewhere", "sub_conflict"},
      {"error", "bad", "Error", "sub_error"},
      {"stopped", "off", "Not connected", "sub_stopped"},
      {"", "off", "Not connected", "sub_stopped"},
      {"sleeping", "off", "Not connected", "sub_stopped"},
  };
  for (const auto& c : cases) {
    auto v = qv::engine_view(status(c.state));
    EXPECT_EQ(v.tone, c.tone) << c.state;
    EXPECT_EQ(v.short_text, c.short_text) << c.state;
    EXPECT_EQ(v.sub, qv::tr(c.sub_key)) << c.state;
  }
  // The loop compares against qv::tr itself and would miss a wrong translation; this literal pins
  // one text.
  EXPECT_EQ(qv::engine_view(status("stopped")).sub,
            "Connect your business number so the bot can reply to customers.");
}

TEST(EngineView, ExplanationReplacements) {
  qv::set_current_lang("en");
  const std::string tail = "). The assistant is replying to customers.";
  struct Case {
    qv::EngineStatus st;
    std::string sub;
  } cases[] = {
      {status("connected", {{"id", "923001234567:12@s.whatsapp.net"}, {"name", "Ali"}}),
       "Linked number +923001234567 (Ali" + tail},
      {status("connected", {{"id", "923001234567@s.whatsapp.net"}}),
       "Linked number +923001234567 (-" + tail},
      {status("connected", {{"id", "plainid"}, {"name", ""}}), "Linked number +plainid (-" + tail},
      {status("connected", Json::array({1, 2})), qv::tr("sub_connected")},
      {status("connected"), qv::tr("sub_connected")},
      {status("stopped", {}, "", "", true),
       "Your WhatsApp session is saved. Press Start bot to reconnect without scanning."},
      {status("", {}, "", "", true), qv::tr("sub_stopped_session")},
      {status("error", {}, "forbidden", "boom"), "WhatsApp has restricted this account (403)."},
      {status("error", {}, "missing_engine", "boom"), qv::tr("m_need_install")},
      {status("error", {}, "other", "Disk full"), qv::tr("sub_error") + "\nDisk full"},
      {status("error", {}, "", ""), qv::tr("sub_error")},
      {status("reconnecting", {}, "", "Waiting for network"), "Waiting for network"},
      {status("reconnecting"), qv::tr("sub_reconnecting")},
  };
  for (const auto& c : cases) {
    auto v = qv::engine_view(c.st);
    EXPECT_EQ(v.sub, c.sub) << c.st.state;
  }
  // Only the explanation changes: tone and short text follow the state.
  auto v = qv::engine_view(status("error", {}, "forbidden"));
  EXPECT_EQ(v.tone, "bad");
  EXPECT_EQ(v.short_text, "Error");
}

}  // namespace
