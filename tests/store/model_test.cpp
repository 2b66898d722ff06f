// Transactions against a plain model of the document: random nested transactions
// from one and from several threads while saves fail, folds run and the store is
// reloaded; and the faults such runs found, as small fixed cases.
#include <algorithm>

#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

// What a test's block throws on purpose.
struct Boom : std::runtime_error {
  Boom() : std::runtime_error("the block fails") {}
};

std::system_error disk_full() {
  return std::system_error(ENOSPC, std::generic_category(), "cannot write (test)");
}

std::string shown(const Json& v, std::size_t most = 900) {
  std::string s = v.dump();
  if (s.size() > most) s = s.substr(0, most) + "...";
  return s;
}

// ---- fixed cases ----------------------------------------------------------------

std::string ids(const Json& d) {
  std::string out;
  for (const Json& o : d["orders"]) out += (out.empty() ? "" : " ") + o["id"].dump();
  return out;
}

// After a failed save, a nested transaction that throws and is caught takes back
// only its own change: the outer's move of a record before it and its change
// after it are saved with the outer, whichever save failed earlier.
TEST_F(Store, AfterAFailedSaveACaughtNestedFailureTakesBackOnlyItsOwnChange) {
  struct Case {
    const char* name;
    std::function<void(Database&)> failing;  // a transaction whose save fails
  };
  const std::vector<Case> cases = {
      {"a transaction's save failed",
       [](Database& db) { db.tx([](Json& d) {
                            d["orders"].push_back({{"id", 10}});
                          }); }},
      {"an inner transaction's save failed",
       [](Database& db) {
         db.tx([&](Json& d) {
           d["spam_delay"] = 40;
           db.tx([](Json& in) { in["orders"].push_back({{"id", 10}}); });
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(doc().parent_path());
    Database db(doc());
    db.tx([](Json& d) {
      for (int i = 0; i < 10; ++i) d["orders"].push_back({{"id", i}});
    });
    Database::set_save_step_hook([](std::string_view s) {
      if (s == "appended") throw disk_full();
    });
    EXPECT_THROW(c.failing(db), qv::SaveFailed);
    Database::set_save_step_hook({});
    ASSERT_EQ(ids(db.snapshot()), "0 1 2 3 4 5 6 7 8 9");

    db.tx([&](Json& d) {
      Json& orders = d["orders"];
      Json moved = orders[2];
      orders.erase(orders.begin() + 2);
      orders.insert(orders.begin() + 7, moved);
      try {
        db.tx([](Json& in) {
          in["spam_delay"] = 99;
          throw Boom();
        });
      } catch (const Boom&) {
      }
      d["delay_seconds"] = 9;
    });
    const std::string want = "0 1 3 4 5 6 7 2 8 9";
    EXPECT_EQ(ids(db.snapshot()), want) << "in memory";
    EXPECT_EQ(ids(saved()), want) << "in the saved state";
    EXPECT_EQ(db.snapshot()["delay_seconds"], 9);
    EXPECT_EQ(db.snapshot()["spam_delay"], 15);
    expect_file_matches(db);
  }
}

std::string values(const Json& d) {
  return "spam_delay " + d["spam_delay"].dump() + ", delay_seconds " + d["delay_seconds"].dump() +
         ", orders " + std::to_string(d["orders"].size());
}

// An outer transaction sets spam_delay, an inner one saves delay_seconds (its save
// carries the outer's change so far), the outer adds an order. When the outer
// fails, by its own save or by its block, nothing of it stays: not in memory, not
// on disk. Only when taking the inner part back fails too may it stay, and the
// caller learns that (inner_kept): memory then equals the disk, and the next
// transaction that saves takes it back.
TEST_F(Store, AnOuterTransactionThatFailsLeavesNothingOfWhatItsInnerOneSaved) {
  struct Case {
    const char* name;
    bool outer_throws;
    int fail_from, fail_to;  // the appends that fail, counted from 1 (the inner's)
  };
  const Case cases[] = {
      {"the outer's save fails", false, 2, 2},
      {"the outer's save and the take-back fail", false, 2, 1000},
      {"the outer block throws", true, 0, 0},
      {"the outer block throws and the take-back fails", true, 2, 1000},
  };
  const std::string before_values = "spam_delay 15, delay_seconds 5, orders 0";
  const std::string inner_values = "spam_delay 13, delay_seconds 7, orders 0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(doc().parent_path());
    Database db(doc());
    Json before = db.snapshot();
    int appends = 0;
    Database::set_save_step_hook([&](std::string_view s) {
      if (s != "appended") return;
      ++appends;
      if (appends >= c.fail_from && appends <= c.fail_to) throw disk_full();
    });
    std::string got = "returned";
    bool kept = false;
    Json inner_saved;
    try {
      db.tx([&](Json& d) {
        d["spam_delay"] = 13;
        db.tx([](Json& in) { in["delay_seconds"] = 7; });
        inner_saved = saved();
        d["orders"].push_back({{"id", 1}});
        if (c.outer_throws) throw Boom();
      });
    } catch (const qv::SaveFailed& e) {
      got = "SaveFailed";
      kept = e.inner_kept;
    } catch (const Boom&) {
      got = "the block's error";
    }
    ASSERT_EQ(values(inner_saved), inner_values)
        << "the inner save holds the outer's change so far";
    if (c.outer_throws)
      EXPECT_NE(got, "returned");
    else
      EXPECT_EQ(got, "SaveFailed");
    const Json mem = db.snapshot();
    if (kept) {
      EXPECT_TRUE(values(mem) == before_values || values(mem) == inner_values) << values(mem);
      EXPECT_TRUE(saved() == mem) << "memory and disk differ: " << values(mem) << " against "
                                  << values(saved());
    } else {
      EXPECT_EQ(values(mem), before_values) << "in memory, after " << got;
      EXPECT_EQ(values(saved()), before_values) << "in the saved state, after " << got;
      EXPECT_TRUE(mem == before && saved() == before);
    }
    Database::set_save_step_hook({});
    db.tx([](Json& d) { d["n"] = 1; });
    before["n"] = 1;
    EXPECT_EQ(values(db.snapshot()), before_values) << "after the next transaction";
    EXPECT_EQ(values(saved()), before_values) << "saved by the next transaction";
    EXPECT_TRUE(db.snapshot() == before && saved() == before);
    expect_text_matches(db);
  }
}

// ---- the model -------------------------------------------------------------------

// Thread t owns the map "m<t>" and its own records of the shared list "orders";
// nothing else of the document changes. Its part, as the model holds it.
Json part_of(const Json& d, int t) {
  qv::JsonQuietReads quiet;
  Json p = {{"m", nullptr}, {"orders", Json::array()}};
  if (auto m = d.find("m" + std::to_string(t)); m != d.end()) p["m"] = *m;
  if (auto o = d.find("orders"); o != d.end() && o->is_array())
    for (const Json& r : *o)
      if (r.is_object() && r.value("owner", -1) == t) p["orders"].push_back(r);
  return p;
}

// Whether thread t's part of `d` is `p`, without copying it out.
bool part_is(const Json& d, int t, const Json& p) {
  qv::JsonQuietReads quiet;
  auto m = d.find("m" + std::to_string(t));
  if (m == d.end() ? !p["m"].is_null() : *m != p["m"]) return false;
  const Json& want = p["orders"];
  std::size_t k = 0;
  if (auto o = d.find("orders"); o != d.end() && o->is_array())
    for (const Json& r : *o)
      if (r.is_object() && r.value("owner", -1) == t)
        if (k >= want.size() || r != want[k++]) return false;
  return k == want.size();
}

// Where thread t's records stand in the live list.
std::vector<std::size_t> own_places(const Json& orders, int t) {
  qv::JsonQuietReads quiet;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (orders[i].is_object() && orders[i].value("owner", -1) == t) at.push_back(i);
  return at;
}

// The first fault any thread saw; once there is one, every thread stops.
struct Report {
  std::mutex mu;
  std::string first;
  std::atomic<bool> stop{false};
  void fault(const std::string& what) {
    std::lock_guard lock(mu);
    if (first.empty()) first = what;
    stop = true;
  }
};

// Saves that fail: each save step that writes ("appended", "written", "synced")
// fails with this chance, sometimes a few in a row (a disk that stays full).
struct Faults {
  std::mutex mu;
  std::mt19937 rng;
  int permille = 0;
  int run = 0;  // further steps of this spell to fail
  int failed = 0;
  void step(std::string_view s) {
    if (s != "appended" && s != "written" && s != "synced") return;
    std::lock_guard lock(mu);
    bool fail = run > 0;
    if (fail)
      --run;
    else if (static_cast<int>(rng() % 1000) < permille) {
      fail = true;
      if (rng() % 3 == 0) run = 1 + static_cast<int>(rng() % 3);
    }
    if (!fail) return;
    ++failed;
    throw disk_full();
  }
};

// One thread's writer: random transactions, nested up to three deep, over its own
// part, each outcome folded into the model.
class Writer {
 public:
  Writer(int t, unsigned seed, Report& report) : t_(t), rng_(seed * 7919u + t), report_(report) {}

  int id() const { return t_; }
  const Json& model() const { return model_; }
  void start(Database& db, const Json& part) {
    db_ = &db;
    model_ = part;
    kept_.clear();
  }
  // A transaction that saved took back whatever inner part a failure kept.
  void settled() { kept_.clear(); }
  void set_label(std::string label) { label_ = std::move(label); }

  void run(int txs) {
    for (n_ = 0; n_ < txs && !report_.stop; ++n_) {
      if (!kept_.empty()) {
        settle();
      } else if (rng_() % 25 == 0) {
        note("fold");
        try {
          db_->fold();
        } catch (const std::exception& e) {
          note(std::string("fold failed: ") + e.what());
        }
        expect_part("after a fold");
      } else {
        one_tx();
      }
    }
  }

 private:
  void note(const std::string& s) { trace_.push_back(s); }
  void fault(const std::string& what) {
    std::string msg = label_ + ", thread " + std::to_string(t_) + ", transaction " +
                      std::to_string(n_) + ": " + what + "\n  before it:";
    for (const auto& s : last_) msg += " " + s + ";";
    msg += "\n  it:";
    for (const auto& s : trace_) msg += " " + s + ";";
    report_.fault(msg);
  }
  bool kept_state(const Json& part) const {
    return std::find(kept_.begin(), kept_.end(), part) != kept_.end();
  }
  // Between this thread's transactions its part in memory is what the model says
  // (or a state a failed take-back kept).
  void expect_part(const std::string& when) {
    if (db_->read([&](const Json& d) { return part_is(d, t_, model_); })) return;
    const Json now = db_->read([&](const Json& d) { return part_of(d, t_); });
    if (now != model_ && !kept_state(now))
      fault(when + ", memory differs from the model: " + shown(Json::diff(model_, now)));
  }
  void check_live(const Json& d, const Json& p, const char* where) {
    if (diverged_ || part_is(d, t_, p)) return;
    diverged_ = true;
    diverged_at_ = std::string(where) + " (step " + std::to_string(trace_.size()) +
                   "): " + shown(Json::diff(p, part_of(d, t_)));
  }

  unsigned pick(std::size_t n) { return n ? static_cast<unsigned>(rng_() % n) : 0; }

  // One change to the live document and the same to the working model.
  void change(Json& d, Json& p) {
    check_live(d, p, "before a change");
    if (diverged_) return;  // the block goes on with no more changes
    const std::string mk = "m" + std::to_string(t_);
    const std::string v = std::to_string(t_) + "." + std::to_string(next_++);
    const unsigned kind = pick(11);
    if (kind < 6) {
      Json& m = d[mk];
      Json& pm = p["m"];
      const std::string f = "f" + std::to_string(pick(6));
      switch (kind) {
        case 0:
          note("erase " + f);
          m.erase(f);
          pm.erase(f);
          return;
        case 1:
          note("set " + f);
          m[f] = v;
          pm[f] = v;
          return;
        default:
          break;
      }
      Json& list = m["list"];
      Json& pl = pm["list"];
      const std::size_t n = pl.size();
      const unsigned at = pick(n);
      switch (kind) {
        case 2:
          note("list append");
          list.push_back({{"n", v}, {"s", "new"}});
          pl.push_back({{"n", v}, {"s", "new"}});
          break;
        case 3:
          note("list head insert");
          list.insert(list.begin(), Json{{"n", v}, {"s", "new"}});
          pl.insert(pl.begin(), Json{{"n", v}, {"s", "new"}});
          break;
        case 4:
          if (!n) break;
          note("list erase " + std::to_string(at));
          list.erase(list.begin() + at);
          pl.erase(pl.begin() + at);
          break;
        default:
          if (!n) break;
          note("list edit " + std::to_string(at));
          list[at]["s"] = v;
          pl[at]["s"] = v;
          break;
      }
      return;
    }
    Json& orders = d["orders"];
    Json& po = p["orders"];
    const auto places = own_places(orders, t_);
    const std::size_t n = po.size();
    const unsigned k = pick(n);
    switch (kind) {
      case 6:
      case 7: {
        note("order append");
        Json r = {{"owner", t_}, {"id", "o" + v}, {"status", "new"}};
        orders.push_back(r);
        po.push_back(r);
        break;
      }
      case 8:
        if (!n) break;
        note("order remove " + std::to_string(k));
        orders.erase(orders.begin() + places[k]);
        po.erase(po.begin() + k);
        break;
      case 9: {
        if (n < 2) break;
        // Before another of its own records (or at the list's end).
        const unsigned to = pick(n);
        note("order move " + std::to_string(k) + " to " + std::to_string(to));
        Json r = orders[places[k]];
        orders.erase(orders.begin() + places[k]);
        po.erase(po.begin() + k);
        const auto rest = own_places(orders, t_);
        if (to < rest.size())
          orders.insert(orders.begin() + rest[to], r);
        else
          orders.push_back(r);
        po.insert(po.begin() + to, r);
        break;
      }
      default:
        if (!n) break;
        note("order edit " + std::to_string(k));
        orders[places[k]]["status"] = v;
        po[k]["status"] = v;
        break;
    }
  }

  void body(Json& d, Json& p, int depth) {
    const int steps = 1 + static_cast<int>(pick(4));
    for (int s = 0; s < steps; ++s) {
      if (depth < 3 && pick(4) == 0)
        nested(d, p, depth);
      else
        change(d, p);
    }
  }

  // A transaction inside the running one: it returns, or throws and is caught by
  // the block around it, or throws on out of it.
  void nested(Json& d, Json& p, int depth) {
    check_live(d, p, "before a nested transaction");
    const Json before = p;
    // A failed save inside it takes the disk back to here, which a failed
    // take-back of the outer may leave.
    points_.push_back(before);
    const unsigned kind = pick(10);
    note(kind < 6 ? "nested {" : kind < 9 ? "nested that throws {" : "nested that throws out {");
    try {
      db_->tx([&](Json& in) {
        body(in, p, depth + 1);
        if (kind >= 6) throw Boom();
      });
      note("} returned");
    } catch (const Boom&) {
      note("} threw");
      if (kind == 9) throw;
      p = before;
    }
    // So may whatever a save inside it put on disk.
    points_.push_back(p);
    check_live(d, p, "after a nested transaction");
  }

  void one_tx() {
    last_ = std::move(trace_);
    trace_.clear();
    points_.clear();
    diverged_ = false;
    Json p = model_;
    std::string outcome = "returned";
    bool kept = false;
    try {
      db_->tx([&](Json& d) {
        if (!part_is(d, t_, p))
          fault("at the start of a transaction the document differs from the model: " +
                shown(Json::diff(p, part_of(d, t_))));
        body(d, p, 1);
        if (pick(10) == 0) {
          note("the block throws");
          throw Boom();
        }
      });
    } catch (const qv::SaveFailed& e) {
      outcome = "failed to save";
      kept = e.inner_kept;
    } catch (const Boom&) {
      outcome = "threw";
    } catch (const std::exception& e) {
      fault(std::string("the transaction threw something else: ") + e.what());
      return;
    }
    note(kept ? "-> SaveFailed, inner part kept" : "-> " + outcome);
    if (outcome == "returned") {
      model_ = std::move(p);
      if (diverged_)
        fault("the transaction returned, but inside it the document lost the model's changes " +
              diverged_at_);
    } else if (kept) {
      kept_.insert(kept_.end(), points_.begin(), points_.end());
      if (points_.empty()) fault("SaveFailed says an inner part was kept, but none saved");
    }
    expect_part("after a transaction that " + outcome);
  }

  // With an inner part kept, the next transaction that saves takes it back.
  void settle() {
    last_ = std::move(trace_);
    trace_.clear();
    const int tick = ++next_;
    note("settle");
    try {
      db_->tx([&](Json& d) { d["m" + std::to_string(t_)]["tick"] = tick; });
      model_["m"]["tick"] = tick;
      kept_.clear();
      note("-> returned");
    } catch (const qv::SaveFailed& e) {
      note("-> failed to save");
      if (e.inner_kept) fault("a transaction with no inner ones kept an inner part");
    }
    expect_part("after a transaction following a kept inner part");
  }

  int t_;
  std::mt19937 rng_;
  Report& report_;
  Database* db_ = nullptr;
  std::string label_;
  Json model_;
  std::vector<Json> kept_;    // states a failed take-back may have left
  std::vector<Json> points_;  // this transaction's states where a nested one began and ended
  bool diverged_ = false;
  std::string diverged_at_;
  std::vector<std::string> trace_, last_;
  int next_ = 0;
  int n_ = 0;
};

struct BoundsReset {
  ~BoundsReset() { Database::set_journal_bounds(8u << 20, 5000); }
};

// What a fresh load of a copy of the document and its journal holds.
Json loaded_copy(const fs::path& doc, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(doc, dir / "bot_data.json");
  fs::path journal = doc;
  journal += ".journal";
  if (fs::exists(journal)) fs::copy_file(journal, dir / "bot_data.json.journal");
  Database again(dir / "bot_data.json");
  return again.snapshot();
}

// `doc` against the writers' models: each thread's part, the rest as it was.
std::string against_model(const Json& doc, const Json& rest,
                          const std::vector<std::unique_ptr<Writer>>& ws) {
  std::size_t records = 0;
  for (const auto& w : ws) {
    const Json part = part_of(doc, w->id());
    if (part != w->model())
      return "thread " + std::to_string(w->id()) +
             "'s part differs from the model: " + shown(Json::diff(w->model(), part));
    records += part["orders"].size();
  }
  Json others = doc;
  for (const auto& w : ws) others.erase("m" + std::to_string(w->id()));
  others.erase("orders");
  if (others != rest) return "the rest of the document changed: " + shown(Json::diff(rest, others));
  if (doc["orders"].size() != records) return "orders holds records of no thread";
  return "";
}

struct ModelRun {
  int threads;
  int rounds;
  int txs;                // per thread and round
  bool background_folds;  // small journal bounds while the threads run
};

// Rounds of random transactions by `threads` writers while saves fail; after each
// round memory, the saved state, a fresh load of a copy of the files, the folded
// file and a reload must all hold exactly the models. The first fault, or "".
std::string run_model(const fs::path& doc, const fs::path& scratch, unsigned seed, ModelRun cfg) {
  fs::remove_all(doc.parent_path());
  BoundsReset reset_bounds;
  Report report;
  std::vector<std::unique_ptr<Writer>> ws;
  for (int t = 0; t < cfg.threads; ++t) ws.push_back(std::make_unique<Writer>(t, seed, report));
  auto db = std::make_unique<Database>(doc);
  db->tx([&](Json& d) {
    for (int t = 0; t < cfg.threads; ++t) {
      // Long enough to be kept item by item.
      Json list = Json::array();
      for (int i = 0; i < 300; ++i) list.push_back({{"n", i}, {"s", "seed"}});
      d["m" + std::to_string(t)] = {{"list", std::move(list)}, {"tick", 0}};
    }
    for (int i = 0; i < 5; ++i)
      for (int t = 0; t < cfg.threads; ++t)
        d["orders"].push_back({{"owner", t}, {"id", "s" + std::to_string(i)}, {"status", "seed"}});
  });
  Json rest = db->snapshot();
  for (const auto& w : ws) {
    w->start(*db, part_of(rest, w->id()));
    rest.erase("m" + std::to_string(w->id()));
  }
  rest.erase("orders");
  Faults faults;
  faults.rng.seed(seed);
  const int permille[] = {0, 100, 300, 40};
  int failed = 0;
  for (int round = 0; round < cfg.rounds; ++round) {
    const std::string label = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
    for (const auto& w : ws) w->set_label(label);
    faults.permille = permille[round % 4];
    faults.run = 0;
    faults.failed = 0;
    if (cfg.background_folds) Database::set_journal_bounds(6 << 10, 6);
    Database::set_save_step_hook([&faults](std::string_view s) { faults.step(s); });
    std::vector<std::thread> threads;
    for (const auto& w : ws) threads.emplace_back([&, w = w.get()] { w->run(cfg.txs); });
    for (auto& th : threads) th.join();
    Database::set_save_step_hook({});
    Database::set_journal_bounds(8u << 20, 5000);
    if (report.stop) return report.first;

    // A transaction that saves takes back any inner part a failed take-back kept.
    try {
      db->tx([&](Json& d) { d["round"] = round; });
    } catch (const std::exception& e) {
      return label + ": a transaction with saves working failed: " + e.what();
    }
    rest["round"] = round;
    for (const auto& w : ws) w->settled();
    auto check = [&](const Json& d, const char* where) {
      std::string f = against_model(d, rest, ws);
      return f.empty() ? f : label + ", " + where + ": " + f;
    };
    const Json mem = db->snapshot();
    if (auto f = check(mem, "in memory"); !f.empty()) return f;
    if (auto f = check(Database::saved_state(doc).value_or(Json()), "in the saved state");
        !f.empty())
      return f;
    if (auto f = check(loaded_copy(doc, scratch), "in a fresh load of a copy of the files");
        !f.empty())
      return f;
    if (round % 2) {
      db->fold();
      if (auto f = check(Json::parse(qvtest::read_file(doc)), "in the file fold() wrote");
          !f.empty())
        return f;
    }
    db.reset();  // a clean stop folds the journal in
    if (auto f = check(Json::parse(qvtest::read_file(doc)), "in the file a clean stop left");
        !f.empty())
      return f;
    db = std::make_unique<Database>(doc);
    if (auto f = check(db->snapshot(), "after a reload"); !f.empty()) return f;
    for (const auto& w : ws) w->start(*db, w->model());
    failed += faults.failed;
  }
  return failed ? "" : "no save failed";
}

// One writer, its runs repeatable from the seed alone (no background folds; the
// faults follow the writer's own saves): random nested transactions, some
// throwing, caught or not, explicit folds, saves failing now and then or in
// spells, a reload after each round.
TEST_F(Store, RandomNestedTransactionsInOneThreadMatchAModel) {
  // On the store before the fix each seed failed in its second round, the first
  // with failed saves: after a nested transaction that threw and was caught, the
  // document was not where that one began (it went back to the disk's state).
  // 1: the outer's two changes before it were gone; 2: what its own inner one
  // had saved stayed; 3: the outer's edit of a record before it was gone.
  for (unsigned seed : {1u, 2u, 3u}) {
    EXPECT_EQ(run_model(doc(), tmp_ / "copy", seed, ModelRun{1, 6, 60, false}), "")
        << "seed " << seed;
  }
}

// Four writers at once, each over its own part of the document (its own map and
// its own records of one shared list): a failed save fails every transaction it
// covered, whoever's; the journal folds in the background as it grows.
TEST_F(Store, RandomNestedTransactionsInFourThreadsMatchAModel) {
  // Every seed failed in its second round, the first with failed saves, when a
  // nested transaction that threw after a failed save put the whole document
  // back to the disk's state: the outer's earlier changes gone, what its inner
  // ones had saved kept, or another thread's staged change gone from memory while
  // its save went on; or an outer transaction that failed (its save, or its
  // block and then the take-back) kept what its nested one saved. Which comes
  // first varies with the threads' timing.
  for (unsigned seed : {1u, 2u, 3u}) {
    EXPECT_EQ(run_model(doc(), tmp_ / "copy", seed, ModelRun{4, 4, 40, true}), "")
        << "seed " << seed;
  }
}

}  // namespace
