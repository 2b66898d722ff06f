// Changes deep inside records (campaign recipients, rule trees, nested maps)
// replay from the journal into exactly the live document: at any depth, with
// items inserted at the head and in the middle of inner lists and records removed.
#include <algorithm>

#include "store/saved_view.hpp"
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

// A random path into `v` that ends at a map or a list, at most `depth` levels down.
Json* pick_container(Json& v, std::mt19937& rng, int depth) {
  Json* at = &v;
  for (int level = 0; level < depth; ++level) {
    std::vector<Json*> inner;
    if (at->is_object()) {
      for (auto& [k, x] : at->items())
        if (x.is_object() || x.is_array()) inner.push_back(&x);
    } else if (at->is_array()) {
      for (auto& x : *at)
        if (x.is_object() || x.is_array()) inner.push_back(&x);
    }
    if (inner.empty() || rng() % 4 == 0) break;
    at = inner[rng() % inner.size()];
  }
  return at;
}

Json small_record(std::mt19937& rng, int round) {
  Json r = {{"id", round}, {"status", "waiting"}, {"tags", Json::array({round % 3})}};
  if (rng() % 2) r["inner"] = {{"deep", {{"n", round}, {"list", Json::array({Json::object()})}}}};
  return r;
}

void change_list(Json::array_t& arr, std::mt19937& rng, int round, int kind);

// What a fresh load of a copy of the document and its journal holds.
Json loaded_copy(const fs::path& doc, const fs::path& journal, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(doc, dir / "bot_data.json");
  fs::copy_file(journal, dir / "bot_data.json.journal");
  Database again(dir / "bot_data.json");
  return again.snapshot();
}

// The document as a load repairs it, as it would any document.
Json repaired(Json d) {
  Database::repair_document(d);
  return d;
}

// One random change somewhere under `top`: a field set, a key removed, a record
// inserted at the head, in the middle or at the end of a list, a record removed.
void change_somewhere(Json& top, std::mt19937& rng, int round) {
  Json& c = *pick_container(top, rng, 6);
  const int kind = static_cast<int>(rng() % 6);
  if (c.is_object()) {
    const std::string k = "f" + std::to_string(rng() % 5);
    switch (kind) {
      case 0:
        c.erase(k);
        break;
      case 1:
        c[k] = Json::array({small_record(rng, round), small_record(rng, round + 1)});
        break;
      case 2:
        c[k] = small_record(rng, round);
        break;
      default:
        c[k] = round;
        break;
    }
    return;
  }
  change_list(c.get_ref<Json::array_t&>(), rng, round, kind);
}

// A list's share of change_somewhere (and of change_deep).
void change_list(Json::array_t& arr, std::mt19937& rng, int round, int kind) {
  const std::size_t n = arr.size();
  switch (kind) {
    case 0:  // at the head
      arr.insert(arr.begin(), small_record(rng, round));
      break;
    case 1:  // in the middle
      arr.insert(arr.begin() + static_cast<std::ptrdiff_t>(n / 2), small_record(rng, round));
      break;
    case 2:  // a record removed
      if (n) arr.erase(arr.begin() + static_cast<std::ptrdiff_t>(rng() % n));
      break;
    case 3:
      arr.push_back(small_record(rng, round));
      break;
    default:  // one field of one record, as a campaign step does
      if (Json* r = n ? &arr[rng() % n] : nullptr; r && r->is_object())
        (*r)["status"] = "sent " + std::to_string(round);
      else
        arr.push_back(round);
      break;
  }
}

// A history kept newest first: records put at its head, its oldest cut at the end
// (the store trims outgoing_history to 300), mixed with status updates in place,
// records appended, removed from the middle, and an old record changed in the same
// transaction as a new one goes to the head. Such lists keep their old records'
// saved text and gain a small block at the head; whatever the mix, the journal,
// the saved text and a fresh load must stay the live document.
TEST_F(Store, RecordsPutAtTheHeadOfAHistoryKeepItsSavedTextWhole) {
  Database::set_journal_bounds(std::size_t{1} << 30, 1u << 20);
  for (unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    fs::remove_all(doc().parent_path());
    std::mt19937 rng(seed);
    Database db(doc());
    auto record = [](int n) {
      return Json{{"id", "m" + std::to_string(n)},
                  {"to", "92300" + std::to_string(1000000 + n)},
                  {"message", "Your order number " + std::to_string(n) + " is ready for pick-up"},
                  {"status", "queued"},
                  {"error", ""}};
    };
    db.tx([&](Json& d) {
      for (int i = 0; i < 300; ++i) d["outgoing_history"].push_back(record(-i));
      d["web_chats"] = Json::array({Json{{"log", d["outgoing_history"]}}});
    });
    for (int round = 1; round <= 400; ++round) {
      const int mode = static_cast<int>(rng() % 11);
      db.tx([&](Json& d) {
        Json& h = d["outgoing_history"];
        Json& inner = d["web_chats"][0]["log"];  // the same shape one level down, never trimmed
        auto status = [&](Json& list) {
          if (!list.empty()) list[rng() % list.size()]["status"] = "read " + std::to_string(round);
        };
        switch (mode) {
          case 0:
            status(h);
            break;
          case 1:  // a new record and an old one changed at once
            status(h);
            h.insert(h.begin(), record(round));
            break;
          case 2:
            h.push_back(record(round));
            break;
          case 3:
            if (h.size() > 2) h.erase(h.begin() + static_cast<std::ptrdiff_t>(rng() % h.size()));
            break;
          case 4:
            inner.insert(inner.begin(), record(round));
            status(inner);
            break;
          case 5:
            inner.insert(inner.begin(), record(round));
            if (inner.size() > 320) inner.erase(inner.end() - 3, inner.end());
            break;
          case 6:  // plain values among the records, one changed as a record goes to the head
            if (inner.back().is_number())
              inner.back() = round;
            else
              inner.push_back(round);
            inner.insert(inner.begin(), record(round));
            break;
          default:  // a message queued: one to three records at the head
            for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k)
              h.insert(h.begin(), record(round * 10 + k));
            break;
        }
      });
      if (round % 10 == 0) {
        ASSERT_EQ(saved(), db.snapshot()) << "round " << round;
      }
    }
    ASSERT_EQ(saved(), db.snapshot());
    EXPECT_EQ(loaded_copy(doc(), journal(), tmp_ / "copy"), repaired(db.snapshot()));
    expect_text_matches(db);
  }
  Database::set_journal_bounds(8u << 20, 5000);
}

// Records put at a list's head one by one leave its blocks of different sizes;
// many put there at once afterwards move every record far down, where a block
// of the same size as an old one may hold the same records: the saved text and
// the journal still follow the live list.
TEST_F(Store, AListMovedFarAfterRecordsWentToItsHeadStaysWhole) {
  Database::set_journal_bounds(std::size_t{1} << 30, 1u << 20);
  Database db(doc());
  auto record = [](int n) {
    return Json{{"id", n}, {"message", "Order " + std::to_string(n) + " is ready for pick-up"}};
  };
  db.tx([&](Json& d) {
    for (int i = 0; i < 300; ++i) d["log"].push_back(record(i));
  });
  for (int i = 1; i <= 32; ++i)
    db.tx([&](Json& d) { d["log"].insert(d["log"].begin(), record(-i)); });
  db.tx([&](Json& d) {
    Json more = Json::array();
    for (int i = 0; i < 224; ++i) more.push_back(record(1000 + i));
    d["log"].insert(d["log"].begin(), more.begin(), more.end());
  });
  ASSERT_EQ(db.snapshot()["log"].size(), 556u);
  ASSERT_EQ(saved(), db.snapshot());
  expect_text_matches(db);
  Database::set_journal_bounds(8u << 20, 5000);
}

TEST_F(Store, NestedChangesReplayFromTheJournalIntoTheLiveDocument) {
  // Bounds high enough that nothing is folded: every check reads the journal back.
  Database::set_journal_bounds(std::size_t{1} << 30, 1u << 20);
  for (unsigned seed : {1u, 2u, 3u}) {
    fs::remove_all(doc().parent_path());
    std::mt19937 rng(seed);
    {
      Database db(doc());
      db.tx([&](Json& d) {
        Json recipients = Json::array();
        for (int i = 0; i < 300; ++i)
          recipients.push_back({{"jid", std::to_string(i)}, {"status", "waiting"}});
        d["campaigns"].push_back({{"id", "c1"},
                                  {"kind", "send_all"},
                                  {"recipients", std::move(recipients)},
                                  {"sent", 0}});
        d["topic_rules"]["shop"] = {{"rules", Json::array({small_record(rng, 0)})}};
      });
      for (int round = 1; round <= 400; ++round) {
        const int where = static_cast<int>(rng() % 4);
        db.tx([&](Json& d) {
          if (where == 0) {
            // A campaign step: one recipient's status and the counter.
            for (Json& camp : d["campaigns"]) {
              auto rs = camp.is_object() ? camp.find("recipients") : camp.end();
              if (rs == camp.end() || !rs->is_array() || rs->empty()) continue;
              Json& r = (*rs)[rng() % rs->size()];
              if (r.is_object()) r["status"] = "sent";
              camp["sent"] = round;
              break;
            }
          } else if (where == 1) {
            change_somewhere(d["campaigns"], rng, round);
          } else if (where == 2) {
            change_somewhere(d["topic_rules"], rng, round);
          } else {
            change_somewhere(d["web_chats"], rng, round);
          }
        });
        if (round % 20 == 0) {
          ASSERT_EQ(saved(), db.snapshot()) << "seed " << seed << " round " << round;
        }
      }
      ASSERT_EQ(saved(), db.snapshot()) << "seed " << seed;
      // A fresh load of a copy of the files replays the same records.
      EXPECT_EQ(loaded_copy(doc(), journal(), tmp_ / "copy"), repaired(db.snapshot()))
          << "seed " << seed;
    }
  }
  Database::set_journal_bounds(8u << 20, 5000);
}

}  // namespace

namespace {

using namespace store_test;

std::uintmax_t size_or_0(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

Json recipients(int n, const std::string& tag) {
  Json rs = Json::array();
  for (int i = 0; i < n; ++i)
    rs.push_back({{"jid", "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"},
                  {"status", "pending"},
                  {"msg_id", tag + std::to_string(i)}});
  return rs;
}

// A change inside a large record (a campaign's recipient, one rule of a topic,
// a key of a map inside a record, an item of a list inside a list) is journaled
// as what changed, not as the whole record again, and replays to the document.
TEST_F(Store, AChangeInsideALargeRecordIsJournaledAsWhatChanged) {
  Database::set_journal_bounds(std::size_t{1} << 30, 1u << 20);
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
  };
  const std::vector<Case> cases = {
      {"a campaign recipient's status and the counter",
       [](Json& d) {
         Json& c = d["campaigns"][1];
         c["recipients"][1234]["status"] = "sent";
         c["sent"] = 1;
       }},
      {"a send result: three fields of one recipient and a counter",
       [](Json& d) {
         Json& r = d["campaigns"][1]["recipients"][1500];
         r["status"] = "sent";
         r["wa_id"] = "WAID1500";
         r["time"] = "01/12/2026 10:00:00 AM";
         d["campaigns"][1]["sent"] = 2;
       }},
      {"one field of one rule in a large topic",
       [](Json& d) { d["topic_rules"]["shop"]["rules"][250]["answer"] = "A new answer"; }},
      {"a key added to a large map inside a record",
       [](Json& d) { d["campaigns"][1]["seen_by"]["k-new"] = 1; }},
      {"a key removed from a large map inside a record",
       [](Json& d) { d["campaigns"][1]["seen_by"].erase("k500"); }},
      {"a recipient inserted at the head of a large inner list",
       [](Json& d) {
         Json& rs = d["campaigns"][1]["recipients"];
         rs.insert(rs.begin(), Json{{"jid", "head"}, {"status", "pending"}});
       }},
      {"a recipient removed in the middle of a large inner list",
       [](Json& d) {
         Json& rs = d["campaigns"][1]["recipients"];
         rs.erase(rs.begin() + 1000);
       }},
      {"an item of a list inside a list", [](Json& d) { d["grid"][0][700]["status"] = "sent"; }},
      // A history kept newest first: the records after the new ones stand later.
      {"a record at the head of a top-level list, its last cut",
       [](Json& d) {
         Json& h = d["outgoing_history"];
         h.insert(h.begin(), Json{{"id", "new"}, {"status", "queued"}});
         h.erase(h.end() - 1);
       }},
      {"three at the head, one record after them changed, two cut",
       [](Json& d) {
         Json& h = d["outgoing_history"];
         for (int i = 0; i < 3; ++i) h.insert(h.begin(), Json{{"id", "n" + std::to_string(i)}});
         h[150]["status"] = "read";
         h.erase(h.end() - 2, h.end());
       }},
      {"one at the head and one removed in the middle",
       [](Json& d) {
         Json& h = d["outgoing_history"];
         h.insert(h.begin(), Json{{"id", "new"}});
         h.erase(h.begin() + 120);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(doc().parent_path());
    Database db(doc());
    db.tx([](Json& d) {
      d["campaigns"].push_back({{"id", "small"}, {"recipients", recipients(3, "s")}});
      Json big = {{"id", "big"}, {"kind", "send_all"}, {"sent", 0}, {"failed", 0}};
      big["recipients"] = recipients(3000, "bc-");
      Json seen = Json::object();
      for (int i = 0; i < 2000; ++i) seen["k" + std::to_string(i)] = i;
      big["seen_by"] = std::move(seen);
      d["campaigns"].push_back(std::move(big));
      Json rules = Json::array();
      for (int i = 0; i < 600; ++i)
        rules.push_back({{"question", "Question " + std::to_string(i)},
                         {"answer", std::string(120, 'a')},
                         {"id", "r" + std::to_string(i)}});
      d["topic_rules"]["shop"] = {{"rules", std::move(rules)}};
      d["grid"] = Json::array({recipients(2000, "g"), recipients(5, "h")});
      d["outgoing_history"] = recipients(300, "o");
    });
    const std::uintmax_t before = size_or_0(journal());
    db.tx(c.change);
    const std::uintmax_t grew = size_or_0(journal()) - before;
    EXPECT_LT(grew, 1024u) << "journal bytes for one small change inside a record of "
                           << db.snapshot()["campaigns"][1].dump().size() << " bytes";
    EXPECT_EQ(saved(), db.snapshot());
    // Readers of the saved text get the record's text, whole.
    EXPECT_EQ(Json::parse(*qv::SavedState(db).entry("campaigns").item_text(1)),
              db.snapshot()["campaigns"][1]);
    expect_text_matches(db);
  }
  Database::set_journal_bounds(8u << 20, 5000);
}

// Records large enough to be kept item by item, with more of them inside.
Json big_record(std::mt19937& rng, int round, int depth) {
  Json r = {{"id", round}, {"status", "waiting"}, {"sent", 0}};
  r["recipients"] = recipients(180 + static_cast<int>(rng() % 60), "m" + std::to_string(round));
  if (depth > 0) r["inner"] = {{"more", big_record(rng, round + 1, depth - 1)}, {"n", round}};
  return r;
}

// A random container anywhere under `v` (up to `depth` levels down), preferring
// to go deeper so the changes land inside large records. The way there is
// chosen by reading; only the steps taken reach the document for writing, as
// the services do.
Json* pick_deep(Json& v, std::mt19937& rng, int depth) {
  std::vector<std::pair<std::string, std::size_t>> path;  // a key, or a position
  {
    qv::JsonQuietReads quiet;
    const Json* at = &v;
    for (int level = 0; level < depth; ++level) {
      std::vector<std::pair<std::pair<std::string, std::size_t>, const Json*>> inner;
      if (at->is_object()) {
        for (const auto& [k, x] : at->items())
          if (x.is_object() || x.is_array()) inner.push_back({{k, 0}, &x});
      } else {
        for (std::size_t i = 0; i < at->size(); ++i)
          if ((*at)[i].is_object() || (*at)[i].is_array()) inner.push_back({{"", i}, &(*at)[i]});
      }
      if (inner.empty() || rng() % 8 == 0) break;
      const auto& pick = inner[rng() % inner.size()];
      path.push_back(pick.first);
      at = pick.second;
    }
  }
  Json* at = &v;
  for (const auto& [k, i] : path) at = at->is_object() ? &(*at)[k] : &(*at)[i];
  return at;
}

// One random change: fields set, keys removed and added again, records replaced
// by others or by values of another kind; lists reordered, inserted into at the
// head, the middle and the end, items removed anywhere, emptied.
void change_deep(Json& top, std::mt19937& rng, int round) {
  Json& c = *pick_deep(top, rng, 8);
  const int kind = static_cast<int>(rng() % 10);
  if (c.is_object()) {
    std::vector<std::string> keys;
    {
      qv::JsonQuietReads quiet;
      for (const auto& [k, x] : c.items()) keys.push_back(k);
    }
    const std::string k = keys.empty() || rng() % 3 == 0 ? "f" + std::to_string(rng() % 4)
                                                         : keys[rng() % keys.size()];
    switch (kind) {
      case 0:
        c.erase(k);
        break;
      case 1: {  // removed and added again: it moves to the end
        Json v = c.contains(k) ? c[k] : Json(round);
        c.erase(k);
        c[k] = std::move(v);
        break;
      }
      case 2:
        c[k] = big_record(rng, round, static_cast<int>(rng() % 2));
        break;
      case 3:
        c[k] = Json::array({round, "x"});
        break;
      case 4:
        if (rng() % 4 == 0)
          c = Json::object({{"id", round}});  // the map replaced whole
        else
          c[k] = small_record(rng, round);
        break;
      default:
        c[k] = round;
        break;
    }
    return;
  }
  auto& arr = c.get_ref<Json::array_t&>();
  const std::size_t n = arr.size();
  auto any = [&] { return static_cast<std::ptrdiff_t>(rng() % n); };
  switch (kind) {
    case 3:
      if (n > 1)
        std::swap(arr[static_cast<std::size_t>(any())], arr[static_cast<std::size_t>(any())]);
      break;
    case 4:
      if (rng() % 3 == 0)
        std::reverse(arr.begin(), arr.end());
      else if (n)
        std::rotate(arr.begin(), arr.begin() + any(), arr.end());
      break;
    case 5:
      if (n) arr[static_cast<std::size_t>(any())] = round;  // a record becomes a number
      break;
    case 6:
      if (rng() % 6 == 0)
        arr.clear();
      else
        arr.push_back(big_record(rng, round, 0));
      break;
    default:  // inserted at the head or the middle, removed, one field of one record
      change_list(arr, rng, round, kind < 3 ? kind : 9);
      break;
  }
}

// The same check at every depth of large records: the journal's replay equals
// the live document, and the file folded from the saved text is its text,
// through failed blocks (taken back) and transactions inside transactions.
TEST_F(Store, ChangesInsideLargeRecordsReplayAtAnyDepth) {
  Database::set_journal_bounds(std::size_t{1} << 30, 1u << 20);
  for (unsigned seed : {5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    fs::remove_all(doc().parent_path());
    std::mt19937 rng(seed);
    Database db(doc());
    db.tx([&](Json& d) {
      d["campaigns"] = Json::array({big_record(rng, 0, 2), big_record(rng, 10, 0)});
      d["topic_rules"]["shop"] = big_record(rng, 20, 1);
      d["grid"] = Json::array({Json::array({big_record(rng, 30, 1)}), recipients(300, "g")});
    });
    for (int round = 1; round <= 250; ++round) {
      const char* where[] = {"campaigns", "topic_rules", "grid"};
      const std::string key = where[rng() % 3];
      const int mode = static_cast<int>(rng() % 8);
      const int changes = 1 + static_cast<int>(rng() % 3);
      if (mode == 0) {
        // A block that fails after its changes leaves the document as it was.
        const Json before = db.snapshot();
        EXPECT_THROW(db.tx([&](Json& d) {
          for (int i = 0; i < changes; ++i) change_deep(d[key], rng, round);
          throw std::runtime_error("the block fails");
        }),
                     std::runtime_error);
        ASSERT_EQ(db.snapshot(), before) << "round " << round;
      } else if (mode == 1) {
        db.tx([&](Json& d) {
          change_deep(d[key], rng, round);
          db.tx([&](Json& inner) { change_deep(inner[key], rng, round + 1000); });
          change_deep(d[key], rng, round + 2000);
        });
      } else {
        db.tx([&](Json& d) {
          for (int i = 0; i < changes; ++i) change_deep(d[key], rng, round);
        });
      }
      if (round % 10 == 0) {
        ASSERT_EQ(saved(), db.snapshot()) << "round " << round;
      }
    }
    ASSERT_EQ(saved(), db.snapshot());
    ASSERT_NE(qvtest::read_file(journal()).find("\"p\":[2,"), std::string::npos)
        << "the run made no change below the records' own fields";
    EXPECT_EQ(loaded_copy(doc(), journal(), tmp_ / "copy"), repaired(db.snapshot()));
    expect_text_matches(db);
  }
  Database::set_journal_bounds(8u << 20, 5000);
}

}  // namespace
