// Changes deep inside records (campaign recipients, rule trees, nested maps)
// replay from the journal into exactly the live document: at any depth, with
// items inserted at the head and in the middle of inner lists and records removed.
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
  auto& arr = c.get_ref<Json::array_t&>();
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
      const fs::path copy = tmp_ / "copy";
      fs::remove_all(copy);
      fs::create_directories(copy);
      fs::copy_file(doc(), copy / "bot_data.json");
      fs::copy_file(journal(), copy / "bot_data.json.journal");
      Database again(copy / "bot_data.json");
      // The load repairs what it reads, as it would any document.
      Json expected = db.snapshot();
      Database::_normalize(expected);
      EXPECT_EQ(again.snapshot(), expected) << "seed " << seed;
    }
  }
  Database::set_journal_bounds(8u << 20, 5000);
}

}  // namespace
