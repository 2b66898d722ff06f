// The saved text as readers outside the store see it: whatever layout a change
// leaves a saved list in (records put at its head in blocks of any size, cut at
// its end, changed, moved, removed), a view shows the document's records and
// the runs it gives hold exactly the texts they claim, missing no record that
// kept its text in place. The caches beside the store build on just that.
#include "store/saved_view.hpp"

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "store/store_fixture.hpp"

namespace {

using namespace store_test;
using qv::SavedEntry;
using qv::SavedKind;
using qv::SavedRun;
using qv::SavedState;

Json member(int i) {
  return {{"jid", std::to_string(i) + "@s.whatsapp.net"},
          {"name", "Member " + std::to_string(i)},
          {"credits", i % 7}};
}

// What is wrong with the runs `now` gives against `was`, by a walk of every
// record ("" when nothing is).
std::string runs_fault(const SavedEntry& now, const SavedEntry& was) {
  const std::vector<SavedRun> runs = now.runs_since(was);
  const std::size_t n = now.size(), c = was.size();
  std::vector<bool> in_place(n);
  std::size_t end = 0;
  for (const SavedRun& r : runs) {
    const std::string at = "run " + std::to_string(r.from) + "<-" + std::to_string(r.was) + " x" +
                           std::to_string(r.size);
    if (r.size == 0) return at + ": empty";
    if (r.from < end) return at + ": out of order or overlapping";
    if (r.from + r.size > n || r.was + r.size > c) return at + ": past the end";
    for (std::size_t k = 0; k < r.size; ++k) {
      if (now.item_text(r.from + k) != was.item_text(r.was + k))
        return at + ": record " + std::to_string(r.from + k) + " holds another text";
      if (r.was == r.from) in_place[r.from + k] = true;
    }
    end = r.from + r.size;
  }
  for (std::size_t i = 0; i < std::min(n, c); ++i)
    if (now.item_text(i) == was.item_text(i) && !in_place[i])
      return "record " + std::to_string(i) + " kept its text in place but is in no run";
  return "";
}

std::size_t records_in_runs(const SavedEntry& now, const SavedEntry& was) {
  std::size_t n = 0;
  for (const SavedRun& r : now.runs_since(was)) n += r.size;
  return n;
}

// The view's records are the document's, in order.
void expect_shows(const SavedEntry& e, const Json& list, const std::string& what) {
  ASSERT_EQ(e.kind(), SavedKind::list) << what;
  ASSERT_EQ(e.size(), list.size()) << what;
  for (std::size_t i = 0; i < e.size(); ++i)
    ASSERT_EQ(Json::parse(*e.item_text(i)), list[i]) << what << ": record " << i;
  EXPECT_EQ(Json::parse(*e.value_text()), list) << what;
}

TEST_F(Store, RunsOfASavedListHoldWhatTheyClaimInEveryLayout) {
  struct Case {
    const char* what;
    std::function<void(Json& list, int round)> change;
    // Records put at the head, the others staying in order: most of them are
    // found in runs, not by their texts one by one.
    bool kept_found = false;
  };
  auto head = [](int n, int cut) {
    return [n, cut](Json& l, int round) {
      for (int i = 0; i < n; ++i) l.insert(l.begin(), member(100000 * round + i));
      for (int i = 0; i < cut; ++i) l.erase(l.end() - 1);
    };
  };
  const std::vector<Case> cases = {
      {"one put at the head", head(1, 0), true},
      {"three put at the head, three cut", head(3, 3), true},
      {"31 put at the head", head(31, 0), true},
      {"33 put at the head, 40 cut", head(33, 40), true},
      {"64 put at the head", head(64, 0), true},
      {"one more at the head", head(1, 1), true},
      {"100 put at the head", head(100, 0)},
      {"one changed in the head block", [](Json& l, int) { l[0]["credits"] = 99; }},
      {"one changed in a block of odd size", [](Json& l, int) { l[40]["name"] = "Changed"; }},
      {"changes in several blocks",
       [](Json& l, int) {
         l[5]["credits"] = 1;
         l[300]["credits"] = 2;
         l[l.size() - 1]["credits"] = 3;
       }},
      {"300 appended",
       [](Json& l, int round) {
         for (int i = 0; i < 300; ++i) l.push_back(member(100000 * round + i));
       }},
      {"one removed in the middle", [](Json& l, int) { l.erase(l.begin() + 350); }},
      {"two swapped", [](Json& l, int) { std::swap(l[10], l[500]); }},
      {"the last moved to the head",
       [](Json& l, int) {
         Json m = l.back();
         l.erase(l.end() - 1);
         l.insert(l.begin(), m);
       }},
      {"two put at the head after the moves", head(2, 0), true},
      {"every record replaced",
       [](Json& l, int round) {
         const std::size_t n = l.size();
         l = Json::array();
         for (std::size_t i = 0; i < n; ++i)
           l.push_back(member(100000 * round + static_cast<int>(i)));
       }},
      {"five at the head of the new list", head(5, 5), true},
  };
  Database db(doc());
  db.tx([](Json& d) {
    Json users = Json::array();
    for (int i = 0; i < 1000; ++i) users.push_back(member(i));
    d["registered_users"] = users;
    d["blocked_users"] = Json::array();
    for (int i = 0; i < 700; ++i) d["blocked_users"].push_back("b" + std::to_string(i));
  });
  const SavedState first(db);
  const Json first_doc = db.snapshot();
  int round = 1;
  for (const Case& c : cases) {
    const SavedState before(db);
    db.tx([&](Json& d) {
      c.change(d["registered_users"], round);
      // A list of plain texts alongside, put at its head the same way.
      Json& texts = d["blocked_users"];
      texts.insert(texts.begin(), "t" + std::to_string(round));
      texts.erase(texts.end() - 1);
    });
    ++round;
    const SavedState after(db);
    const Json d = db.snapshot();
    for (const char* key : {"registered_users", "blocked_users"}) {
      const std::string what = std::string(c.what) + " (" + key + ")";
      const SavedEntry now = after.entry(key), was = before.entry(key);
      expect_shows(now, d[key], what);
      EXPECT_EQ(runs_fault(now, was), "") << what;
    }
    const SavedEntry now = after.entry("registered_users"), was = before.entry("registered_users");
    if (c.kept_found) {
      EXPECT_GE(records_in_runs(now, was), was.size() / 2) << c.what;
    }
    // A view against itself: one run of every record.
    EXPECT_EQ(now.runs_since(now), (std::vector<SavedRun>{{0, 0, now.size()}})) << c.what;
  }
  // A view holds what it showed, whatever came after it.
  expect_shows(first.entry("registered_users"), first_doc["registered_users"], "the first view");
  // Runs are only between lists of the same kind.
  db.tx([](Json& d) { d["registered_users"] = "gone"; });
  const SavedEntry value = SavedState(db).entry("registered_users");
  EXPECT_EQ(value.kind(), SavedKind::value);
  EXPECT_EQ(value.size(), 0u);
  EXPECT_EQ(Json::parse(*value.value_text()), "gone");
  EXPECT_TRUE(value.runs_since(first.entry("registered_users")).empty());
  EXPECT_TRUE(first.entry("registered_users").runs_since(value).empty());
  EXPECT_FALSE(SavedState(db).entry("no such key"));
  EXPECT_EQ(SavedState(db).entry("no such key").kind(), SavedKind::none);
}

// Views are taken and walked outside the store's lock while another thread
// changes the list in every way: each view shows the document it was taken
// with, and its runs against the view before hold what they claim.
TEST_F(Store, ViewsWalkedWhileTheListChangesShowTheirOwnDocument) {
  Database db(doc());
  db.tx([](Json& d) {
    d["registered_users"] = Json::array();
    for (int i = 0; i < 600; ++i) d["registered_users"].push_back(member(i));
  });
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
      db.tx([&](Json& d) {
        Json& l = d["registered_users"];
        switch (rng() % 5) {
          case 0:
            for (int i = static_cast<int>(rng() % 40); i >= 0; --i)
              l.insert(l.begin(), member(10000 + round * 100 + i));
            break;
          case 1:
            l[rng() % l.size()]["credits"] = round;
            break;
          case 2:
            if (l.size() > 100) l.erase(l.begin() + static_cast<long>(rng() % l.size()));
            break;
          case 3:
            l.push_back(member(50000 + round));
            break;
          default:
            while (l.size() > 700) l.erase(l.end() - 1);
        }
      });
    }
    done = true;
  });
  SavedState last;
  int looks = 0;
  while (!done || looks < 5) {
    SavedState view;
    Json copy;
    db.read([&](const Json& d) {
      view = SavedState(db);
      copy = d.at("registered_users");
    });
    const SavedEntry now = view.entry("registered_users");
    ASSERT_EQ(now.size(), copy.size());
    for (std::size_t i = 0; i < now.size(); ++i)
      ASSERT_EQ(Json::parse(*now.item_text(i)), copy[i]) << "record " << i;
    if (last) {
      const std::string fault = runs_fault(now, last.entry("registered_users"));
      ASSERT_EQ(fault, "");
    }
    last = view;
    ++looks;
  }
  writer.join();
}

}  // namespace
