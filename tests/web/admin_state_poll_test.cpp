// The panel's state poll: without the panel's header the answer is the whole
// document as ever; with it, only the parts that moved (the members as what changed
// in them), merged by the panel into exactly the whole state; compressed when the
// browser takes it, the CSRF token beside it in a header.
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "accounts/app_config.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"
#include "records/send_all.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "web/admin/admin_state_parts.hpp"
#include "web/admin_fixture.hpp"

namespace {

using qv::Json;
using qvtest::AdminFixture;
using qvtest::AdminLogin;
using qvtest::MASTER;
using qvtest::MASTER_PW;
using qvtest::RawReply;

// Window bits of 15 + 32 let zlib tell a gzip header from a zlib one by itself, so one helper
// reads both the "gzip" and the "deflate" answers. Raw deflate data with no header would fail
// here.
std::string inflate_all(const std::string& in) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 32), Z_OK);
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  // Only Z_OK goes round again. Cut-off input ends the loop too: inflate can make no progress and
  // returns Z_BUF_ERROR, which the check on Z_STREAM_END below then reports.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // avail_out is what inflate left unused, so the difference is what this round wrote; the last
    // round rarely fills the buffer.
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

// What the panel's page does with the answers (shell.js), for checking them here.
struct Panel {
  Json doc;  // the whole state as the page holds it
  // An empty view means that no answer has been taken yet; have() then asks with "none".
  std::string view, m;
  // The two maps age differently: hashes gathers entries from answer to answer until a full one
  // clears it, while logs is replaced by each answer taken.
  std::map<std::string, std::string> hashes, logs;

  // Builds the X-State-Have value from what the last answers left behind. With view "a", m "b", no
  // logs and one hash c for faqs it gives "v=a;m=b;faqs=c".
  std::string have() const {
    if (view.empty()) return "none";
    std::string out = "v=" + view + ";m=" + m;
    for (const auto& [k, v] : logs) out += ";" + k + "=" + v;
    for (const auto& [k, v] : hashes) out += ";" + k + "=" + v;
    return out;
  }
  // Rebuilds the member list from the held one and a change: d["rows"] holds pairs of final
  // position and row, d["removed"] the ids that left, d["count"] the final length. Held A, B, C
  // with B removed, the pair (0, D) and count 3 gives D, A, C. Returns nullopt when the pieces do
  // not fill the length exactly.
  static std::optional<Json> merge_rows(const Json& list, const Json& d) {
    std::set<std::string> gone;
    for (const auto& id : d["removed"]) gone.insert(qv::text_of(id));
    // A row that is sent again leaves its old place first. Without this a changed or moved member
    // would stand in the list twice, once old and once new.
    for (const auto& r : d["rows"]) gone.insert(qv::text_of(r[1]["jid"]));
    std::vector<Json> kept;
    for (const auto& r : list)
      if (!gone.contains(qv::text_of(r["jid"]))) kept.push_back(r);
    Json out = Json::array();
    std::size_t k = 0, j = 0;
    const auto count = d["count"].get<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
      // Only the next sent row is compared with the position, so the rows must come in rising
      // order of position. One out of order is never placed, and the merge fails instead of giving
      // a wrong list.
      if (j < d["rows"].size() && d["rows"][j][0].get<std::size_t>() == i)
        out.push_back(d["rows"][j++][1]);
      else if (k < kept.size())
        out.push_back(kept[k++]);
      else
        return std::nullopt;
    }
    // Held rows left over mean that the panel held a list other than the one the change was made
    // against; sent rows left over mean a position out of order or past the count.
    if (k != kept.size() || j != d["rows"].size()) return std::nullopt;
    return out;
  }
  // Takes one answer; false when it does not fit what is held.
  bool take(const Json& got) {
    if (!got.is_object() || !got.contains("_q")) return false;
    const Json q = got["_q"];
    Json body = got;
    body.erase("_q");
    // A full answer replaces everything, and the old hashes go with it, so that have() cannot name
    // a part which the new document no longer has.
    if (q["full"].get<bool>()) {
      doc = body;
      hashes.clear();
    } else {
      // The merged state is built aside and moved into doc only at the end, so an answer that does
      // not fit leaves both the document and its versions as they were.
      Json out = Json::object();
      // Walks the parts already held. A part sent whole wins over changes to it, and one that is
      // not mentioned stays; a partial answer therefore cannot take a part away, only a full one
      // can.
      for (const auto& [k, v] : doc.items()) {
        if (body.contains(k)) {
          out[k] = body[k];
        } else if (k == "members" && q.contains("members")) {
          auto rows = merge_rows(v, q["members"]);
          if (!rows) return false;
          out[k] = *rows;
        } else if (k == "logs" && q.contains("logs")) {
          Json logs = Json::object();
          std::size_t i = 0;
          for (const auto& [kind, lines] : v.items()) {
            // Log changes are keyed by the position of the kind in the held logs object, written
            // as text: "0" is the first kind. The counter has to move on for kinds without changes
            // as well, or later ones would get the wrong lines.
            const Json& c = q["logs"].value(std::to_string(i++), Json());
            if (c.is_null()) {
              logs[kind] = lines;
              continue;
            }
            Json list = Json::array();
            // Old lines leave at the front and new ones join at the back: three held lines with
            // drop 1 and one line in add give the second, the third and the new one.
            for (std::size_t n = c["drop"].get<std::size_t>(); n < lines.size(); ++n)
              list.push_back(lines[n]);
            for (const auto& l : c["add"]) list.push_back(l);
            logs[kind] = list;
          }
          out[k] = logs;
        } else if (q.contains("own") && q["own"].contains(k)) {
          // Only the named fields inside the part are replaced; its other fields stay as held.
          Json part = v;
          for (const auto& [sub, val] : q["own"][k].items()) part[sub] = val;
          out[k] = part;
        } else {
          out[k] = v;
        }
      }
      // Parts that the panel did not hold before are not reached by the walk above and are added
      // here.
      for (const auto& [k, v] : body.items())
        if (!out.contains(k)) out[k] = v;
      doc = std::move(out);
    }
    // The versions move on only after the merge has worked. Taking them earlier would make the
    // next poll claim a state that the panel does not hold.
    view = q["view"].get<std::string>();
    m = q.value("m", "");
    for (const auto& [k, v] : q["h"].items()) hashes[k] = v.get<std::string>();
    logs.clear();
    if (q.contains("l"))
      for (const auto& [k, v] : q["l"].items()) logs[k] = v.get<std::string>();
    return true;
  }
};

Json member(int i, int credits = 0) {
  return Json{{"jid", "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"},
              {"name", "Member " + std::to_string(i)},
              {"credits", credits},
              {"registered_at", "2026-01-01 10:00:00"}};
}

// Atomic because the clock set in SetUp reads it on whatever thread asks for the time, while a
// test moves it on.
std::atomic<std::int64_t> now_ms{0};

class AdminStatePoll : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    // One instant for both answers compared: the clock and the resource monitor hold still.
    now_ms = 1781000000000LL;
    // The clock reads now_ms at each call, so a test moves time simply by adding to it, and two
    // answers asked for without such a step between them carry the same time.
    qv::set_clock([] { return qv::SysTime(std::chrono::milliseconds(now_ms.load())); });
    qv::AdminComponentHooks hooks;
    hooks.usage = [] { return Json{{"cpu", 1}}; };
    qv::set_admin_component_hooks(hooks);
    // Starts from exactly fifty members, with member(i) at index i; the cases address members by
    // these indexes.
    acc->db().tx([](Json& d) {
      d["registered_users"] = Json::array();
      for (int i = 0; i < 50; ++i) d["registered_users"].push_back(member(i));
    });
  }
  void TearDown() override {
    // The clock and the hooks are set outside the fixture object and would outlast it, so they are
    // put back before the base class takes the account down.
    qv::set_clock(nullptr);
    qv::set_admin_component_hooks({});
    AdminFixture::TearDown();
  }

  // The extra text goes straight after the version header, so each line in it must bring its own
  // line end.
  RawReply poll(const AdminLogin& s, const std::string& have, std::string_view extra = {}) {
    auto r = get("/admin/api/state",
                 session_headers(s, false) + "X-State-Have: " + have + "\r\n" + std::string(extra));
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  // The whole document as a caller without the header gets it, token left out.
  Json whole(const AdminLogin& s) {
    // The panel gets its token in a header and never holds it in the document, so it has to go
    // before the two can be compared.
    Json d = state(s).json();
    d.erase("csrf");
    return d;
  }
  // The assertions need a function that returns nothing, and a failed one leaves only this helper:
  // the calling test goes on.
  void take(Panel& p, const AdminLogin& s) {
    RawReply r = poll(s, p.have());
    ASSERT_EQ(r.status, 200);
    ASSERT_TRUE(p.take(r.json())) << r.body.substr(0, 300);
  }
};

TEST_F(AdminStatePoll, WithoutTheHeaderTheAnswerIsTheWholeDocumentWithItsToken) {
  AdminLogin s = master();
  RawReply r = state(s);
  ASSERT_EQ(r.status, 200);
  EXPECT_FALSE(r.header("Content-Encoding"));
  // Built directly from the record of the same session's user, so the expected document has the
  // same rights behind it as the answer.
  Json expected = qv::admin_state(false, (*qv::admin_session_get(s.token))->user_record());
  expected["website"]["panel_here"] = true;  // built here outside the panel's website
  expected["csrf"] = s.csrf;
  // Compares the text and not the parsed values, so the order of the keys and the spacing count as
  // well.
  EXPECT_EQ(r.body, qv::to_json_text(expected, -1));
  // Even when the caller takes gzip: the token is inside.
  RawReply z =
      get("/admin/api/state", session_headers(s, false) + "Accept-Encoding: gzip\r\n").value();
  EXPECT_FALSE(z.header("Content-Encoding"));
  EXPECT_EQ(z.json()["csrf"], s.csrf);
}

TEST_F(AdminStatePoll, APollWhereNothingMovedCarriesOnlyTheSmallParts) {
  AdminLogin s = master();
  Panel p;
  take(p, s);
  EXPECT_EQ(p.doc, whole(s));
  // Time and data have not moved since the first answer, so whatever comes back now is what each
  // poll costs at the least.
  RawReply r = poll(s, p.have());
  ASSERT_EQ(r.status, 200);
  EXPECT_LT(r.body.size(), 2048u) << r.body;
  Json got = r.json();
  EXPECT_FALSE(got["_q"]["full"].get<bool>());
  for (const char* big : {"members", "faqs", "settings", "choices", "logs", "complaints", "orders"})
    EXPECT_FALSE(got.contains(big)) << big;
  EXPECT_FALSE(got["_q"].contains("members"));
  EXPECT_EQ(r.header("X-CSRF-Token").value_or(""), s.csrf);
  EXPECT_FALSE(got.contains("csrf"));
  ASSERT_TRUE(p.take(got));
  // A new log line and a minute on the clock: the line and the clock, not the rings
  // and the choices.
  qv::add_log("test", "one more line", "info", "activity");
  // The step is a full minute, so anything in the state that shows the time to the minute has to
  // move as well.
  now_ms += 60000;
  r = poll(s, p.have());
  got = r.json();
  EXPECT_LT(r.body.size(), 2048u) << r.body;
  EXPECT_FALSE(got.contains("logs"));
  EXPECT_FALSE(got.contains("choices"));
  // "0" is the first kind in the logs object, as Panel::take counts them, and the line logged as
  // activity is expected there.
  EXPECT_EQ(got["_q"]["logs"]["0"]["add"].size(), 1u);
  ASSERT_TRUE(p.take(got));
  EXPECT_EQ(p.doc, whole(s));
}

TEST_F(AdminStatePoll, WhatChangedElsewhereMergesIntoExactlyTheWholeState) {
  AdminLogin s = master();
  Panel p;
  take(p, s);
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
  };
  // The cases run in this order on one panel and one store, each on top of the last. Some depend
  // on the one before: an end is set 30 seconds ahead, and the next case moves the clock by 31
  // seconds without touching the member, so the row has to follow the time alone.
  const std::vector<Case> cases = {
      {"one member's credits", [](Json& d) { d["registered_users"][7]["credits"] = 40; }},
      {"a member added at the end", [](Json& d) { d["registered_users"].push_back(member(900)); }},
      {"a member added in front",
       [](Json& d) {
         auto& u = d["registered_users"];
         u.insert(u.begin(), member(901));
       }},
      {"a member removed",
       [](Json& d) {
         auto& u = d["registered_users"];
         u.erase(u.begin() + 3);
       }},
      {"two members swap places",
       [](Json& d) {
         // The ids and the length stay the same and only the order differs, which a comparison of
         // ids or counts would miss.
         auto& u = d["registered_users"];
         std::swap(u[10], u[20]);
       }},
      {"a member blocked",
       [](Json& d) { d["blocked_users"].push_back(d["registered_users"][5]["jid"]); }},
      {"a removed member comes back changed",
       [](Json& d) {
         // The member leaves and returns within one transaction, so the panel sees one id at
         // another place with another name. The old row must go although the id is still in the
         // list.
         auto& u = d["registered_users"];
         Json m = u[12];
         u.erase(u.begin() + 12);
         m["name"] = "Back again";
         u.push_back(m);
       }},
      {"a rule saved", [](Json& d) { d["faqs"][0]["answer"] = "A new answer"; }},
      {"the clock a minute on", [](Json&) { now_ms += 61000; }},
      {"a subscription that ends as the clock goes on",
       [](Json& d) { d["registered_users"][4]["sub_until"] = now_ms.load() / 1000 + 30; }},
      {"the clock past its end", [](Json&) { now_ms += 31000; }},
      {"log lines added",
       [](Json&) {
         // Five lines of one kind and then one of another, so a single answer has to carry changes
         // for two kinds.
         for (int i = 0; i < 5; ++i)
           qv::add_log("test", "line " + std::to_string(i), "info", "activity");
         qv::add_log("test", "an error", "error", "error");
       }},
      {"so many log lines that old ones leave the window",
       [](Json&) {
         // More lines than the window holds, so the merged list is right only if the old lines
         // leave as well as the new ones arrive.
         for (int i = 0; i < 230; ++i)
           qv::add_log("test", "flood " + std::to_string(i), "info", "activity");
       }},
      {"every member replaced",
       [](Json& d) {
         // These thirty have the ids of the first members made in SetUp, so the list gets shorter
         // while known ids come back with other credits.
         d["registered_users"] = Json::array();
         for (int i = 0; i < 30; ++i) d["registered_users"].push_back(member(i, i));
       }},
  };
  for (const auto& c : cases) {
    acc->db().tx([&](Json& d) { c.change(d); });
    RawReply r = poll(s, p.have());
    ASSERT_TRUE(p.take(r.json())) << c.what;
    // Even replacing every member must not fall back to a full answer; a full one would hide a
    // wrong merge.
    EXPECT_FALSE(r.json()["_q"]["full"].get<bool>()) << c.what;
    EXPECT_EQ(p.doc, whole(s)) << c.what;
  }
  // One member changed: that row travels, not the list.
  acc->db().tx([](Json& d) { d["registered_users"][2]["name"] = "Renamed"; });
  RawReply r = poll(s, p.have());
  ASSERT_TRUE(p.take(r.json()));
  EXPECT_FALSE(r.json().contains("members"));
  // The list has thirty rows after the last case. The one sent replaces its old self at position
  // 2, and the other 29 are kept by the panel.
  EXPECT_EQ(r.json()["_q"]["members"]["rows"].size(), 1u);
  EXPECT_EQ(p.doc, whole(s));
}

TEST_F(AdminStatePoll, ARevealASignInAndARestoreGiveAWholeAnswer) {
  AdminLogin s = master();
  Panel p;
  take(p, s);
  // The reveal changes nothing in the store's member or rule data, yet the next poll must answer
  // in full although the panel sends its latest versions.
  ASSERT_EQ(act(s, Json{{"action", "reveal"}, {"username", MASTER}, {"password", MASTER_PW}})
                .json()
                .value("ok", false),
            true);
  RawReply r = poll(s, p.have());
  EXPECT_TRUE(r.json()["_q"]["full"].get<bool>());
  ASSERT_TRUE(p.take(r.json()));
  EXPECT_EQ(p.doc, whole(s));

  // Another user's session holding the first one's versions.
  employee("clerk", Json{{"members", 1}});
  AdminLogin other = login_as("clerk");
  // The versions come from the first user's view, so changes against them would be merged into
  // parts that this user may not hold.
  r = poll(other, p.have());
  Json got = r.json();
  EXPECT_TRUE(got["_q"]["full"].get<bool>());
  Panel q;
  ASSERT_TRUE(q.take(got));
  EXPECT_EQ(q.doc, whole(other));
  // Matters because a partial answer cannot remove a part: merged into the first user's document,
  // the orders would have stayed.
  EXPECT_FALSE(q.doc.contains("orders"));

  // A restore puts another document in place.
  Json doc = acc->db().snapshot();
  doc["registered_users"] = Json::array({member(1)});
  // The panel's versions were current until here; they belong to the document that is now
  // replaced, so no change may be built on them.
  acc->db().replace_all(doc);
  r = poll(s, p.have());
  EXPECT_TRUE(r.json()["_q"]["full"].get<bool>());
  ASSERT_TRUE(p.take(r.json()));
  EXPECT_EQ(p.doc, whole(s));
}

TEST_F(AdminStatePoll, APartAUserMayNotSeeNeverComesInFullOrAsChanges) {
  employee("helper", Json{{"rules", 2}});
  AdminLogin s = login_as("helper");
  Panel p;
  take(p, s);
  // Changes something this user may not see, so the second answer has a reason to leak it if the
  // rights were checked only for whole parts.
  acc->db().tx([](Json& d) { d["registered_users"][1]["credits"] = 9; });
  RawReply r = poll(s, p.have());
  Json got = r.json();
  for (const Json* j : {&p.doc, &got}) {
    EXPECT_FALSE(j->contains("members"));
    EXPECT_FALSE(j->contains("credit_log"));
  }
  EXPECT_FALSE(got["_q"].contains("members"));
  // With no "m" in the answer, take() stores an empty text and the next have() sends "m=" with
  // nothing after it.
  EXPECT_FALSE(got["_q"].contains("m"));
}

TEST_F(AdminStatePoll, TheAnswerIsCompressedWhenTakenAndTheTokenTravelsBesideIt) {
  AdminLogin s = master();
  // A quality of 0 means "not accepted" in HTTP, so in the last pair the gzip that is named first
  // must be passed over for deflate.
  for (const auto& [accept, encoding] :
       std::vector<std::pair<std::string, std::string>>{{"gzip, deflate, br", "gzip"},
                                                        {"deflate", "deflate"},
                                                        {"gzip;q=0, deflate", "deflate"}}) {
    RawReply r = poll(s, "none", "Accept-Encoding: " + accept + "\r\n");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Encoding").value_or(""), encoding) << accept;
    const std::string text = inflate_all(r.body);
    EXPECT_LT(r.body.size(), text.size());
    // Searches the inflated text, since a token inside the compressed bytes would not show up as
    // itself.
    EXPECT_EQ(text.find(s.csrf), std::string::npos);
    EXPECT_EQ(r.header("X-CSRF-Token").value_or(""), s.csrf);
    Panel p;
    ASSERT_TRUE(p.take(Json::parse(text)));
    EXPECT_EQ(p.doc, whole(s));
  }
  RawReply plain = poll(s, "none", "Accept-Encoding: identity\r\n");
  EXPECT_FALSE(plain.header("Content-Encoding"));
}

TEST_F(AdminStatePoll, PanelsPollingWhileMembersChangeAllEndAtTheWholeState) {
  std::vector<AdminLogin> sessions;
  for (int i = 0; i < 4; ++i) sessions.push_back(master());
  std::atomic<bool> writing{true};
  // Three steps make a round: add one, change one, remove one. The list goes from 50 to 51 and
  // back to 50, so the highest index used, 39 for a change and 19 for a removal, always exists.
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i)
      acc->db().tx([&](Json& d) {
        auto& u = d["registered_users"];
        if (i % 3 == 0)
          u.push_back(member(2000 + i));
        else if (i % 3 == 1)
          u[static_cast<std::size_t>(i % 40)]["credits"] = i;
        else
          u.erase(u.begin() + (i % 20));
      });
    // Cleared only after the last write, so a poller that sees it cleared and polls once more is
    // sure to meet the final members.
    writing = false;
  });
  // Sized before the threads start and never resized after. Each poller touches only its own
  // panel, so the panels need no lock.
  std::vector<Panel> panels(sessions.size());
  std::vector<std::thread> pollers;
  std::atomic<int> misfits{0};
  for (std::size_t k = 0; k < sessions.size(); ++k)
    pollers.emplace_back([&, k] {
      auto poll_once = [&] {
        auto r = get("/admin/api/state", session_headers(sessions[k], false) +
                                             "X-State-Have: " + panels[k].have() + "\r\n");
        // Counts failures instead of asserting in the thread; a panel that misfits keeps its old
        // state and polls again with the same versions.
        if (!r || !panels[k].take(r->json())) ++misfits;
      };
      while (writing) poll_once();
      // The loop may end with an answer made before the last write; this extra poll brings the
      // panel to the end state.
      poll_once();
    });
  writer.join();
  for (auto& t : pollers) t.join();
  EXPECT_EQ(misfits.load(), 0);
  const Json members = whole(sessions[0])["members"];
  for (const auto& p : panels) EXPECT_EQ(p.doc["members"], members);
}

}  // namespace

namespace {

// The dashboard's member count and the reach of a send to all come from the member
// rows, not from a walk under the store's lock: they must be those walks' figures.
TEST_F(AdminStatePoll, TheCountsMadeFromTheRowsAreThoseOfTheWalks) {
  AdminLogin s = master();
  // Each odd record tests one rule of the counts: another source, an id listed twice, an id that
  // is a number, an empty id and a blocked member. The blocked list also has a number and an id
  // that no member has, and neither may lower the count.
  acc->db().tx([](Json& d) {
    auto& u = d["registered_users"];
    u[1]["source"] = "manual";
    u[2]["jid"] = u[3]["jid"];  // listed twice
    u[4]["jid"] = 923001;       // no text
    u[5]["jid"] = "";
    d["blocked_users"] = Json::array({u[6]["jid"], 923001, "nobody@s.whatsapp.net"});
  });
  const Json doc = acc->db().snapshot();
  // Only the manual member is left out, which makes 49; the duplicate and the two without a usable
  // id still count here, unlike in the reach of a send to all.
  std::int64_t verified = 0;
  for (const auto& m : doc["registered_users"])
    if (qv::text_or_empty(qv::member_or_null(m, "source")) != "manual") ++verified;
  const Json got = whole(s);
  EXPECT_EQ(got["dashboard"]["members"], verified);
  EXPECT_EQ(got["sendall"]["recipients"], static_cast<std::int64_t>(qv::send_all_count(doc)));
  // Four of the fifty drop out: the second listing of one id, the number, the empty id and the
  // blocked member. The manual one can still be reached.
  EXPECT_EQ(got["sendall"]["recipients"], 50 - 4);
}

}  // namespace

namespace {

// The parts made from the document are kept between polls: each must follow what
// it is made of, in a whole answer and merged into a polling panel alike.
TEST_F(AdminStatePoll, ThePartsKeptBetweenPollsFollowWhatTheyAreMadeOf) {
  AdminLogin s = master();
  Panel p;
  take(p, s);
  const std::string spammer = "923009999999@s.whatsapp.net";
  // The predicate names what the change must make visible, so the test also fails when the whole
  // answer and the panel agree on the same stale part.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool(const Json&)> shows;
  };
  const std::vector<Case> cases = {
      {"the bot's name saved",
       [&] { acc->db().tx([](Json& d) { d["settings"]["bot_name"] = "Zebra Shop"; }); },
       [](const Json& g) {
         return g["settings"]["bot_name"] == "Zebra Shop" &&
                qv::text_of(g["menu_preview"]).find("Zebra Shop") != std::string::npos;
       }},
      {"a rule's question saved",
       [&] { acc->db().tx([](Json& d) { d["faqs"][0]["question"] = "Brand new question"; }); },
       [](const Json& g) {
         return qv::text_of(g["menu_preview"]).find("Brand new question") != std::string::npos;
       }},
      {"an app-wide setting saved", [] { qv::APP_CFG().set("auto_lock_minutes", 17); },
       [](const Json& g) { return g["settings"]["auto_lock_minutes"] == 17; }},
      {"a send-to-all message counted today, nothing else moved",
       [&] { acc->db().tx([](Json& d) { qv::bump_stat(d, "sendall_sent", 7); }); },
       [](const Json& g) { return g["sendall"]["today"] == 7; }},
      {"a customer waiting for his code, then a rule saved",
       [&] {
         // The wait and the rule are saved in two transactions, so the menu preview has to follow
         // the second save while a verification is pending.
         acc->db().tx([&](Json& d) {
           d["pending_verifications"]["923001112223@s.whatsapp.net"] =
               Json{{"code", "1234"}, {"created", now_ms.load()}};
         });
         acc->db().tx([](Json& d) { d["faqs"][0]["question"] = "Asked after the wait"; });
       },
       [](const Json& g) {
         return qv::text_of(g["menu_preview"]).find("Asked after the wait") != std::string::npos;
       }},
      {"a spam message logged",
       [&] {
         acc->db().tx([&](Json& d) {
           d["spam_logs"].insert(
               d["spam_logs"].begin(),
               Json{{"jid", spammer}, {"text", "buy now"}, {"timestamp", now_ms.load()}});
         });
       },
       [&](const Json& g) {
         // Not blocked yet: the next case blocks this sender without touching the spam log, so the
         // flag must follow the blocked list too.
         return !g["spam"].empty() && g["spam"][0]["jid"] == spammer &&
                g["spam"][0]["is_blocked"] == false;
       }},
      {"its sender blocked",
       [&] { acc->db().tx([&](Json& d) { d["blocked_users"].push_back(spammer); }); },
       [&](const Json& g) { return !g["spam"].empty() && g["spam"][0]["is_blocked"] == true; }},
      {"the activity log emptied and one line logged",
       [] {
         qv::log_book().clear("activity");
         qv::add_log("test", "the first line after the clear", "info", "activity");
       },
       [](const Json& g) {
         const Json& lines = g["logs"]["activity"];
         return lines.size() == 1 && lines[0]["message"] == "the first line after the clear";
       }},
      {"as many lines again after another clear",
       [] {
         // Leaves exactly one line, as the case before did. Anything that told the logs apart by
         // their number of lines would keep showing the old one.
         qv::log_book().clear("activity");
         qv::add_log("test", "another first line", "info", "activity");
       },
       [](const Json& g) {
         const Json& lines = g["logs"]["activity"];
         return lines.size() == 1 && lines[0]["message"] == "another first line";
       }},
  };
  for (const auto& c : cases) {
    c.change();
    // The poll comes before the whole answer, so it has to notice the change by itself and cannot
    // lean on parts that the whole answer has just rebuilt.
    RawReply r = poll(s, p.have());
    ASSERT_TRUE(p.take(r.json())) << c.what;
    const Json w = whole(s);
    EXPECT_TRUE(c.shows(w)) << c.what;
    EXPECT_TRUE(c.shows(p.doc)) << c.what;
    EXPECT_EQ(p.doc, w) << c.what;
  }
}

// A long member list is kept block by block between looks: after each change its
// rows must be those a first look at the same saved document makes, and a polling
// panel must merge them into exactly the whole list.
TEST_F(AdminStatePoll, MemberRowsKeptBlockByBlockAreThoseAFirstLookMakes) {
  // Replaces the fifty members of SetUp with a thousand, long enough for the kept rows to span
  // several blocks.
  acc->db().tx([](Json& d) {
    d["registered_users"] = Json::array();
    for (int i = 0; i < 1000; ++i) d["registered_users"].push_back(member(i));
  });
  AdminLogin s = master();
  Panel p;
  take(p, s);
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
  };
  const std::vector<Case> cases = {
      {"one member in the third block", [](Json& d) { d["registered_users"][600]["credits"] = 5; }},
      {"members in the first and the last block",
       [](Json& d) {
         d["registered_users"][3]["name"] = "Front";
         d["registered_users"][990]["name"] = "Back";
       }},
      {"a member added at the end", [](Json& d) { d["registered_users"].push_back(member(5000)); }},
      {"a member added in front",
       [](Json& d) {
         auto& u = d["registered_users"];
         u.insert(u.begin(), member(5001));
       }},
      {"a member removed in the second block",
       [](Json& d) {
         auto& u = d["registered_users"];
         u.erase(u.begin() + 300);
       }},
      {"one removed in front and one from the end put in its place, the middle staying",
       [](Json& d) {
         auto& u = d["registered_users"];
         // Copied before the erase, which would leave a reference pointing at another member.
         // Index 10 is then overwritten, so the list ends one shorter and its middle keeps its
         // positions.
         Json m = u[900];
         u.erase(u.begin() + 900);
         u[10] = m;
       }},
      {"a member of the last block moved to the front",
       [](Json& d) {
         auto& u = d["registered_users"];
         Json m = u[950];
         u.erase(u.begin() + 950);
         u.insert(u.begin(), m);
       }},
      {"a member blocked",
       [](Json& d) { d["blocked_users"].push_back(d["registered_users"][700]["jid"]); }},
      {"a member blocked on the website",
       [](Json& d) { d["web_blocked"].push_back(d["registered_users"][20]["jid"]); }},
      {"a subscription in the second block that ends as the clock goes on",
       [](Json& d) { d["registered_users"][400]["sub_until"] = now_ms.load() / 1000 + 30; }},
      {"the clock past its end", [](Json&) { now_ms += 31000; }},
      // Records put at the head leave the saved list in blocks of other sizes.
      {"three put at the head, three cut from the end",
       [](Json& d) {
         // Each goes to the very front, so the last one made stands first: 6002, 6001, 6000.
         // Cutting three from the end keeps the length, so only the contents tell that everything
         // moved.
         auto& u = d["registered_users"];
         for (int i = 0; i < 3; ++i) u.insert(u.begin(), member(6000 + i));
         for (int i = 0; i < 3; ++i) u.erase(u.end() - 1);
       }},
      {"33 put at the head",
       [](Json& d) {
         // Nothing is cut this time, so the list grows by 33 and each old member moves that far
         // back.
         auto& u = d["registered_users"];
         for (int i = 0; i < 33; ++i) u.insert(u.begin(), member(6100 + i));
       }},
      {"a member of a block that moved",
       [](Json& d) { d["registered_users"][300]["credits"] = 9; }},
      {"40 put at the head, 40 cut from the end",
       [](Json& d) {
         auto& u = d["registered_users"];
         for (int i = 0; i < 40; ++i) u.insert(u.begin(), member(6200 + i));
         for (int i = 0; i < 40; ++i) u.erase(u.end() - 1);
       }},
      {"a member of the head block blocked",
       [](Json& d) { d["blocked_users"].push_back(d["registered_users"][1]["jid"]); }},
      {"every member replaced",
       [](Json& d) {
         // The list gets shorter and the ids of its first members return with other credits, so
         // rows kept for longer or older blocks must not be used again.
         d["registered_users"] = Json::array();
         for (int i = 0; i < 700; ++i) d["registered_users"].push_back(member(i, i));
       }},
      {"two put at the head of the new list",
       [](Json& d) {
         auto& u = d["registered_users"];
         for (int i = 0; i < 2; ++i) u.insert(u.begin(), member(6300 + i));
       }},
  };
  // Gives each case a directory of its own, so no database opened here finds anything from an
  // earlier case.
  int n = 0;
  for (const auto& c : cases) {
    acc->db().tx([&](Json& d) { c.change(d); });
    RawReply r = poll(s, p.have());
    ASSERT_TRUE(p.take(r.json())) << c.what;
    EXPECT_FALSE(r.json()["_q"]["full"].get<bool>()) << c.what;
    const Json w = whole(s);
    EXPECT_EQ(p.doc["members"], w["members"]) << c.what;
    // The rows of a store never looked at before, from the same saved text.
    const auto dir = tmp.path() / ("first-look-" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    qv::Database first(dir / "bot_data.json");
    qv::using_account bind(acc.get());
    // The saved state is the account's, but the store passed beside it is new and has no rows kept
    // from before, so the rows have to be made from nothing.
    const Json fresh = qv::member_rows_of(first, qv::SavedState(acc->db())).json();
    EXPECT_EQ(fresh, w["members"]) << c.what;
  }
}

}  // namespace

namespace {

// The records of registered_users whose saved text is another object than before.
std::size_t members_written(const qv::SavedState& before, const qv::SavedState& after) {
  const qv::SavedEntry a = before.entry("registered_users");
  const qv::SavedEntry b = after.entry("registered_users");
  // A missing list or another length cannot be compared index by index; the largest value makes a
  // check for a small count fail instead of passing by chance.
  if (!a || !b || a.size() != b.size()) return SIZE_MAX;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.item_text(i) != b.item_text(i)) ++n;
  return n;
}

// A poll zeroes the credits of members whose subscription ended, as it always
// did, and the store writes only those members: the others are never reached.
TEST_F(AdminStatePoll, APollZeroesEndedSubscriptionsAndWritesOnlyThoseMembers) {
  const std::int64_t now_s = now_ms / 1000;
  acc->db().tx([&](Json& d) {
    // Both settings are on, so that the end of a subscription also clears the credits.
    d["settings"]["subs_enabled"] = true;
    d["settings"]["subs_zero_credits"] = true;
    d["registered_users"] = Json::array();
    for (int i = 0; i < 1000; ++i) {
      Json m = member(i, 5);
      // The ends lie 1 to 30 days ahead, far beyond the 61 minutes that the steps move the clock,
      // so only the members set apart below can fall due.
      m["sub_until"] = now_s + 86400 * (1 + i % 30);
      d["registered_users"].push_back(m);
    }
    auto& u = d["registered_users"];
    u[10]["sub_until"] = now_s - 3600;  // ended an hour ago
    u[20]["sub_until"] = now_s + 3600;  // ends in an hour
    u[30]["sub_until"] = now_s - 7200;  // ended and already zeroed
    // The mark equals the end of the subscription, so this end has been dealt with already; the 3
    // credits given since then must survive each poll.
    u[30]["sub_zeroed"] = now_s - 7200;
    u[30]["credits"] = 3;
  });
  AdminLogin s = master();
  // Reads the store and not the answer, so it shows that the zeroing was saved and not just
  // displayed.
  auto credits = [&](int i) {
    return acc->db().read([&](const Json& d) { return d["registered_users"][i]["credits"]; });
  };
  struct Step {
    const char* what;
    std::int64_t move_ms;
    std::vector<std::pair<int, int>> expect;  // member, credits after the poll
    std::size_t written;
  };
  // The first step writes nothing because the poll before the loop has already zeroed member 10.
  // The last one brings the clock to 61 minutes after the start, past the end of member 20 at 60
  // minutes, and so writes one.
  const std::vector<Step> steps = {
      {"the next poll", 0, {{10, 0}, {20, 5}, {30, 3}, {40, 5}}, 0},
      {"nothing due", 60000, {{10, 0}, {20, 5}, {30, 3}}, 0},
      {"an end passes", 3600 * 1000, {{10, 0}, {20, 0}, {30, 3}, {40, 5}}, 1},
  };
  const Json user = (*qv::admin_session_get(s.token))->user_record();
  // The maps a state build reaches for writing under the store's lock (a transaction
  // inside it lists them for the one around it).
  auto build_reaching = [&] {
    // Puts a log of its own in place for the build and the former one back afterwards. The log
    // lives on this function's stack, so the pointer must not stay set after the return. The set
    // counts each map once, however often it was listed.
    qv::JsonChangeLog seen;
    qv::JsonChangeLog* was = qv::json_marks::log;
    qv::json_marks::log = &seen;
    qv::admin_state_parts(false, user);
    qv::json_marks::log = was;
    return std::set<const void*>(seen.maps.begin(), seen.maps.end()).size();
  };
  Panel p;
  // Taken before the first poll, so the comparison after it shows that poll's own writes: member
  // 10 and no other.
  const qv::SavedState first(acc->db());
  take(p, s);
  EXPECT_EQ(credits(10), 0);
  EXPECT_EQ(members_written(first, qv::SavedState(acc->db())), 1u);
  for (const auto& st : steps) {
    now_ms += st.move_ms;
    const qv::SavedState before(acc->db());
    // This build already zeroes what is due, ahead of the poll. The saved state to compare with is
    // therefore taken before both, and the count below covers the two together.
    EXPECT_LE(build_reaching(), 8u) << st.what;  // a few maps, not one per member
    RawReply r = poll(s, p.have());
    ASSERT_TRUE(p.take(r.json())) << st.what;
    for (auto [i, c] : st.expect) EXPECT_EQ(credits(i), c) << st.what << ": member " << i;
    EXPECT_EQ(members_written(before, qv::SavedState(acc->db())), st.written) << st.what;
  }
  // The panel shows the zeroed credits like a whole answer.
  RawReply r = poll(s, p.have());
  ASSERT_TRUE(p.take(r.json()));
  EXPECT_EQ(p.doc, whole(s));
  EXPECT_EQ(p.doc["members"][20]["credits"], 0);
}

}  // namespace
