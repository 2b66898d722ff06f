/*
 * Follows a complaint through the account document: complaint_add puts a record at the front of a
 * list, later calls change its status or note, and deletion removes records with their voice
 * files. Adds run inside a database transaction, while the svc_ calls take no document and reach
 * the fixture's account by themselves, so a test sees their effect by taking a new snapshot.
 * Status changes also produce customer notices, which land in pending_outgoing_messages or, for
 * website customers, go to a callback.
 */
#include "shop/complaints.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "base/unicode.hpp"
#include "records/settings_lookup.hpp"
#include "shop/outgoing.hpp"
#include "shop_fixture.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Not registered, and the part from ":12" on must not reach the phone field: the record test
// expects "+923001234567".
const char* kStranger = "923001234567:12@s.whatsapp.net";
const char* kMember = "923335550000@s.whatsapp.net";

class Complaints : public ::testing::Test {
 protected:
  // Short templates let the tests compare whole notice texts, for example "Solved {id}" becomes
  // "Solved C-0001".
  Complaints() {
    fx.acc.db().tx([](Json& d) {
      d["registered_users"].push_back(
          Json{{"jid", kMember}, {"name", "Sara"}, {"mobile_number", "+923335550000"}});
      d["settings"]["complaint_progress_msg"] = "Working on {id}";
      d["settings"]["complaint_resolved_msg"] = "Solved {id}";
    });
  }
  // Returns the new id out of the transaction. Text and audio are Json so that a test can pass
  // null as well as a string.
  std::string add(const std::string& jid, const Json& text = "broken", const Json& audio = "",
                  const std::string& channel = "whatsapp", const std::string& push = "") {
    return fx.acc.db().tx(
        [&](Json& d) { return complaint_add(d, jid, channel, text, audio, push); });
  }
  Json doc() { return fx.acc.db().snapshot(); }
  Json complaint(const std::string& id) {
    // The snapshot is held in a named variable because the loop walks a reference into it; looping
    // over doc()["complaints"] directly could leave that reference dangling.
    Json d = doc();
    // The list is newest first, so with a shared id this finds the newer record. A null result
    // means that no record matched.
    for (const Json& c : d["complaints"])
      if (c["id"] == id) return c;
    return nullptr;
  }
  std::size_t queued() { return doc()["pending_outgoing_messages"].size(); }

  qvtest::ShopFixture fx;
};

TEST_F(Complaints, NumberedPerAccountAndNeverReused) {
  EXPECT_EQ(add(kStranger), "C-0001");
  EXPECT_EQ(add(kStranger), "C-0002");
  // Four digits are a minimum width, not a limit: 9999 + 1 gives C-10000.
  fx.acc.db().tx([](Json& d) { d["app"]["complaint_seq"] = 9999; });
  EXPECT_EQ(add(kStranger), "C-10000");
  // Lowering the counter proves that ids come from it and not from the highest id in the list,
  // which would give C-10001 here. Deleting C-0005 below leaves the counter at 5, hence C-0006.
  fx.acc.db().tx([](Json& d) { d["app"]["complaint_seq"] = 4; });
  EXPECT_EQ(add(kStranger), "C-0005");
  EXPECT_TRUE(svc_complaint_delete("C-0005").ok);
  EXPECT_EQ(add(kStranger), "C-0006");

  Json bare = Json::object();  // no counters map at all
  EXPECT_EQ(complaint_add(bare, kStranger, "web", nullptr, nullptr), "C-0001");
  EXPECT_EQ(bare["app"]["complaint_seq"], 1);
}

TEST_F(Complaints, RecordFromMemberOrStranger) {
  // Must exist before the adds, since it collects the lines logged during its lifetime.
  qvtest::LogWatch activity("activity");
  add(kStranger, "no water", nullptr, "whatsapp", "Ali");
  // The registered name "Sara" wins over the push name; the stranger above has no registration, so
  // "Ali" is used.
  add(kMember, "late", "voice_1.ogg", "web", "Ignored");
  Json list = doc()["complaints"];
  ASSERT_EQ(list.size(), 2u);
  Json member = list[0], stranger = list[1];  // newest first
  // Comparing the whole object also catches extra or lost keys. The times are exact because the
  // fixture controls the clock, and null audio is stored as an empty string.
  EXPECT_EQ(stranger, (Json{{"id", "C-0001"},
                            {"jid", kStranger},
                            {"name", "Ali"},
                            {"phone", "+923001234567"},
                            {"channel", "whatsapp"},
                            {"text", "no water"},
                            {"audio", ""},
                            {"status", "new"},
                            {"note", ""},
                            {"created", "02/03/2026 03:00:00 PM"},
                            {"updated", "02/03/2026 03:00:00 PM"}}));
  EXPECT_EQ(member["name"], "Sara");
  EXPECT_EQ(member["phone"], "+923335550000");
  EXPECT_EQ(member["audio"], "voice_1.ogg");
  EXPECT_EQ(activity.messages(),
            (std::vector<std::string>{
                "New complaint C-0001 from 923001234567:12@s.whatsapp.net (WhatsApp)",
                "New complaint C-0002 from Sara (website)"}));
  EXPECT_EQ(day_stat(doc(), stats_day(), "complaints"), 2);
}

TEST_F(Complaints, TextCutByCharacters) {
  std::string long_text;
  // Each "é" takes two bytes in UTF-8, so a cut at 4000 bytes would leave 2000 characters and fail
  // the check.
  for (int i = 0; i < 5000; ++i) long_text += "é";
  add(kStranger, long_text);
  std::string stored = doc()["complaints"][0]["text"];
  EXPECT_EQ(char_count(stored), 4000u);
}

TEST_F(Complaints, CustomerToldOncePerChange) {
  std::string id = add(kStranger);
  struct Step {
    Json status;
    std::size_t queued_after;
    const char* last_text;
  } steps[] = {
      {"resolved", 1, "Solved C-0001"},
      {"resolved", 1, "Solved C-0001"},  // the same state again: nothing sent
      {"new", 1, "Solved C-0001"},       // back to new: nothing sent
      {"in_progress", 2, "Working on C-0001"},
      {"bogus", 2, "Working on C-0001"},
      {nullptr, 2, "Working on C-0001"},
  };
  // Each step moves the clock further (1, 3, 6 minutes in total and so on), so "updated" must
  // differ from "created" even where the status stays the same.
  int minute = 0;
  for (const auto& s : steps) {
    fx.clock.advance(std::chrono::minutes(++minute));
    SvcResult r = svc_complaint_update(id, s.status);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Complaint saved.");
    EXPECT_EQ(queued(), s.queued_after) << s.status.dump();
    // back() is valid from the first step on, because that step already queues one notice.
    EXPECT_EQ(doc()["pending_outgoing_messages"].back()["message"], s.last_text);
    EXPECT_NE(complaint(id)["updated"], complaint(id)["created"]);
  }
  // The unknown and null states after "in_progress" were accepted with ok but changed nothing.
  EXPECT_EQ(complaint(id)["status"], "in_progress");
  EXPECT_EQ(doc()["pending_outgoing_messages"][0]["jid"], kStranger);
}

TEST_F(Complaints, StaffNotes) {
  add(kStranger);
  add(kStranger);
  std::string id = add(kStranger);
  qvtest::LogWatch activity("activity");
  EXPECT_TRUE(svc_complaint_update(id, nullptr, "called back").ok);
  EXPECT_EQ(complaint(id)["note"], "called back");
  EXPECT_EQ(complaint(id)["status"], "new");
  EXPECT_TRUE(svc_complaint_update(id, nullptr, nullptr).ok);
  EXPECT_EQ(complaint(id)["note"], "called back");  // none keeps it
  // An empty status counts as none: the log line says "note", and the text is cut from 2500 to
  // 2000 characters.
  EXPECT_TRUE(svc_complaint_update(id, "", std::string(2500, 'n')).ok);
  EXPECT_EQ(complaint(id)["note"], std::string(2000, 'n'));
  // An unknown status still appears in the log line as it was requested, although it is no
  // complaint state.
  EXPECT_TRUE(svc_complaint_update(id, "bogus", "").ok);
  EXPECT_EQ(complaint(id)["note"], "");  // an empty note clears it
  EXPECT_EQ(activity.messages(),
            (std::vector<std::string>{
                "Complaint C-0003 updated (note)", "Complaint C-0003 updated (note)",
                "Complaint C-0003 updated (note)", "Complaint C-0003 updated (bogus)"}));

  SvcResult missing = svc_complaint_update("C-0404", "resolved", "x");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, "Complaint not found.");
  EXPECT_FALSE(svc_complaint_delete("C-0404").ok);
}

TEST_F(Complaints, WebsiteCustomerToldAfterTheTransaction) {
  std::vector<std::pair<std::string, std::string>> stored;
  set_web_notice_store([&](const std::string& jid, const std::string& text) {
    // Stored outside the data lock: another thread can take it meanwhile.
    bool free_lock = false;
    // The attempt needs its own thread: try_lock by a thread that already owns the mutex is
    // undefined for a plain mutex and succeeds for a recursive one. The join makes free_lock ready
    // to read.
    std::thread([&] {
      free_lock = fx.acc.db().mutex().try_lock();
      if (free_lock) fx.acc.db().mutex().unlock();
    }).join();
    EXPECT_TRUE(free_lock);
    stored.emplace_back(jid, text);
  });
  std::string id = add("web-0300111");
  EXPECT_TRUE(svc_complaint_update(id, "in_progress").ok);
  // The callback refers to the local vector, so it has to be removed before this test returns.
  set_web_notice_store({});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0],
            std::make_pair(std::string("web-0300111"), std::string("Working on C-0001")));
  EXPECT_EQ(queued(), 0u);
}

TEST_F(Complaints, DeleteTakesVoiceFilesAlong) {
  fs::create_directories(fx.acc.media());
  for (const char* f : {"voice_a.ogg", "voice_b.ogg", "voice_keep.ogg"})
    qvtest::write_file(fx.acc.media() / f, "ogg");
  add(kStranger, "typed");
  add(kStranger, "", "voice_a.ogg");
  add(kStranger, "", "voice_keep.ogg");
  // Two complaints share an id after a lost counter; a third names a shared file.
  fx.acc.db().tx([](Json& d) {
    // Newest first, the list now reads: C-0002 with voice_keep, C-0002 with voice_b, C-0001 typed,
    // C-0009 with voice_keep. No record names voice_a any more.
    d["complaints"][0]["id"] = "C-0002";
    d["complaints"].push_back(Json{{"id", "C-0009"}, {"audio", "voice_keep.ogg"}});
    d["complaints"][1]["audio"] = "voice_b.ogg";
  });
  // Update changes the newer of the two.
  EXPECT_TRUE(svc_complaint_update("C-0002", nullptr, "first").ok);
  EXPECT_EQ(doc()["complaints"][0]["note"], "first");
  EXPECT_EQ(doc()["complaints"][1]["note"], "");

  qvtest::LogWatch activity("activity");
  SvcResult r = svc_complaint_delete("C-0002");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Complaint deleted.");
  Json list = doc()["complaints"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "C-0001");
  EXPECT_EQ(list[1]["id"], "C-0009");
  EXPECT_FALSE(fs::exists(fx.acc.media() / "voice_b.ogg"));
  EXPECT_TRUE(fs::exists(fx.acc.media() / "voice_keep.ogg"));  // C-0009 still names it
  // Deletion looks at the files of the removed records and does not sweep the folder, so a file
  // that nobody names stays.
  EXPECT_TRUE(fs::exists(fx.acc.media() / "voice_a.ogg"));
  EXPECT_EQ(activity.messages(), std::vector<std::string>{"Complaint C-0002 deleted"});

  // A typed complaint touches no file.
  EXPECT_TRUE(svc_complaint_delete("C-0001").ok);
  EXPECT_TRUE(fs::exists(fx.acc.media() / "voice_a.ogg"));
  EXPECT_TRUE(fs::exists(fx.acc.media() / "voice_keep.ogg"));
}

TEST_F(Complaints, BoxSwitch) {
  EXPECT_FALSE(complaints_enabled(doc()));
  // A stored number 1 counts as on, and without the setting the box is off.
  fx.acc.db().tx([](Json& d) { d["settings"]["complaints_enabled"] = 1; });
  EXPECT_TRUE(complaints_enabled(doc()));
  EXPECT_TRUE(is_complaint_state("in_progress"));
  EXPECT_FALSE(is_complaint_state("closed"));
}

}  // namespace
}  // namespace qv
