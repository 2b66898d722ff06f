// The store's transactions from outside: a sequence of small changes, blocks that
// fail half way, nested blocks, folds, whole replacements and reopenings. After
// every step the files on disk (the document plus its journal) equal memory, and
// member lookups through the index agree with a walk of every record.
#include <optional>
#include <utility>

#include "base/unicode.hpp"
#include "fuzz_account.hpp"
#include "records/identity.hpp"
#include "store/database.hpp"
#include "store/members.hpp"

using qv::Database;
using qv::Json;

namespace {

struct Setup : qvfuzz::PinnedStore {
  // Small bounds: the journal is also folded in the background now and then.
  Setup() { Database::set_journal_bounds(4096, 20); }
};

struct Failed : std::runtime_error {
  Failed() : std::runtime_error("block failed") {}
};

constexpr const char* kKeys[] = {
    "settings",  "registered_users", "faqs", "stats", "pending_outgoing_messages",
    "web_chats", "orders",           "x"};
constexpr const char* kSettings[] = {"bot_name", "lang", "web_enabled", "menu_keywords", ""};

// Text as every door hands it to the store: valid UTF-8.
std::string text(FuzzedDataProvider& in, std::size_t max) {
  return qv::sanitize_utf8(in.ConsumeRandomLengthString(max));
}

std::string member_id(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return "9230" + std::to_string(in.ConsumeIntegralInRange(0, 20)) + "@s.whatsapp.net";
    case 1:
      return std::to_string(in.ConsumeIntegralInRange(0, 20)) + "@lid";
    case 2:
      return std::to_string(in.ConsumeIntegralInRange(0, 20));
    default:
      return text(in, 12);
  }
}

Json value(FuzzedDataProvider& in, int depth = 0) {
  switch (in.ConsumeIntegralInRange(0, depth > 1 ? 4 : 6)) {
    case 0:
      return nullptr;
    case 1:
      return in.ConsumeBool();
    case 2:
      return in.ConsumeIntegral<std::int64_t>();
    case 3:
      return in.ConsumeFloatingPoint<double>();
    case 4:
      return text(in, 24);
    case 5: {
      Json a = Json::array();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) a.push_back(value(in, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        o[text(in, 8)] = value(in, depth + 1);
      return o;
    }
  }
}

Json member(FuzzedDataProvider& in) {
  Json u = {{"jid", member_id(in)}};
  if (in.ConsumeBool()) u["lid"] = member_id(in);
  if (in.ConsumeBool()) u["name"] = text(in, 10);
  return u;
}

// d[key], made an empty value of the kind asked when it is of another kind (an
// earlier step may have put anything there).
Json& slot(Json& d, const std::string& key, const Json& empty) {
  Json& v = d[key];
  if (v.type() != empty.type()) v = empty;
  return v;
}

// One change to the live document.
void change(Json& d, FuzzedDataProvider& in) {
  Json& users = slot(d, "registered_users", Json::array());
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      slot(d, "settings", Json::object())[kSettings[in.ConsumeIntegralInRange(0, 4)]] = value(in);
      break;
    case 1:
      users.push_back(member(in));
      break;
    case 2:
      if (!users.empty()) users.erase(in.ConsumeIntegralInRange<std::size_t>(0, users.size() - 1));
      break;
    case 3:
      if (!users.empty()) {
        Json& u = users[in.ConsumeIntegralInRange<std::size_t>(0, users.size() - 1)];
        if (u.is_object())
          u[in.PickValueInArray({"jid", "lid", "ids", "name"})] =
              in.ConsumeBool() ? Json(member_id(in)) : value(in);
      }
      break;
    case 4:
      d[in.PickValueInArray(kKeys)] = value(in);
      break;
    case 5:
      d.erase(in.PickValueInArray(kKeys));
      break;
    case 6:
      slot(slot(d, "web_chats", Json::object()), member_id(in), Json::array()).push_back(value(in));
      break;
    default:
      slot(d, "faqs", Json::array()).push_back({{"id", text(in, 6)}, {"q", value(in)}});
      break;
  }
}

void lookups_agree(const Json& d, const Database& db, FuzzedDataProvider& in) {
  for (int n = 0; n < 3; ++n) {
    const std::string id = member_id(in);
    for (bool exact : {true, false}) {
      // The lookup the product calls, the store's index it routes to, and a walk.
      auto fast = qv::member_position(d, id, exact);
      auto index = db.find_member(d, id, exact);
      auto walk = Database::find_member_scan(d, id, exact);
      qvfuzz::check(fast == walk && index == walk, "member lookup differs from a full walk", [&] {
        return id + (exact ? " exact: " : ": ") + std::to_string(fast) + " / " +
               std::to_string(index) + " vs " + std::to_string(walk);
      });
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  FuzzedDataProvider in(data, size);
  const auto dir = qvfuzz::scratch() / "tx";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  qvfuzz::forget_damaged_copies();
  const auto file = dir / "bot_data.json";

  std::optional<Database> db;
  db.emplace(file);
  qv::SavedStateReader files(file);
  // One reopen an input: the fuzzer favoured inputs that reopen four times and
  // more, and a reopen (load, repair, whole save, read back) costs as much as
  // twenty other steps. A later reopen folds instead.
  bool reopened = false;
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    int kind = in.ConsumeIntegralInRange(0, 9);
    if (kind == 7 && std::exchange(reopened, true)) kind = 6;
    // What a failed block and a reload are compared with; the other steps need no copy.
    const Json before = kind == 4 || kind == 5 || kind == 7 ? db->snapshot() : Json();
    bool threw = false;
    try {
      switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
          db->tx([&](Json& d) {
            for (int n = in.ConsumeIntegralInRange(1, 4); n > 0; --n) change(d, in);
            lookups_agree(d, *db, in);
          });
          break;
        case 4:  // a block that fails after changing things
          db->tx([&](Json& d) {
            for (int n = in.ConsumeIntegralInRange(1, 4); n > 0; --n) change(d, in);
            throw Failed();
          });
          break;
        case 5:  // nested blocks, the inner one failing or not
          db->tx([&](Json& d) {
            change(d, in);
            const bool inner_fails = in.ConsumeBool();
            try {
              db->tx([&](Json& inner) {
                change(inner, in);
                if (inner_fails) throw Failed();
              });
            } catch (const Failed&) {
            }
            change(d, in);
          });
          break;
        case 6:
          db->fold();
          break;
        case 7:
          db.reset();
          db.emplace(file);
          {
            // A reload repairs what a block may have left (duplicate members, ...):
            // exactly that repair, nothing more and nothing less.
            Json expect = before;
            Database::repair_document(expect);
            Database::trim_document(expect);
            qvfuzz::check(
                db->snapshot() == expect, "reopened document differs from its repair",
                [&] { return qvfuzz::shown(db->snapshot()) + "\n----\n" + qvfuzz::shown(expect); });
          }
          break;
        case 8: {
          Json doc = Json::parse(in.ConsumeRandomLengthString(256), nullptr, false);
          db->replace_all(doc.is_object() ? doc : Json::object());
          break;
        }
        default:
          db->read([&](const Json& d) { lookups_agree(d, *db, in); });
          break;
      }
    } catch (const Failed&) {
      threw = true;
    } catch (const std::exception& e) {
      qvfuzz::fail("a transaction step threw", e.what());
    }
    const Json* saved = files.read();
    db->read([&](const Json& now) {
      if (threw)
        qvfuzz::check(now == before, "a failed block left changes",
                      [&] { return qvfuzz::shown(now); });
      qvfuzz::check(saved && *saved == now, "files on disk differ from memory", [&] {
        return "step " + std::to_string(step) + " kind " + std::to_string(kind) + "\n" +
               (saved ? qvfuzz::shown(*saved) : "none") + "\n----\n" + qvfuzz::shown(now);
      });
    });
  }
  return 0;
}
