#pragma once
// What the bot engine remembers between two messages of a customer: memory only,
// keyed by chat id, lost at restart. Every read or change of these maps holds the
// brain's tracker lock (BotBrain::trackers), and only for map work.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.hpp"

namespace qv {

// A rule asked the customer for a value.
struct WaitingInput {
  Json faq;            // deep copy of the rule when it asked
  double since = 0.0;  // epoch seconds
};

// The customer's current menu level.
struct MenuContext {
  std::string pid;             // rule whose sub-menu is the level; never empty when stored
  double since = 0.0;          // epoch seconds of the write
  std::string shown = "menu";  // "menu" or "answer"
};

// The rules an ambiguity reply offered under the numbers 1..n, in order: the
// customer's next message may answer with one of the numbers.
struct PickWait {
  std::vector<std::string> ids;
  double since = 0.0;  // epoch seconds
};

// An order question waits for the customer's answer.
struct OrderWait {
  Json faq = Json::object();  // deep copy of the rule ("add", "qty"); empty for cart stages
  std::string stage;          // add, confirm, qty, remove, delivery, summary, note
  double since = 0.0;
  std::string channel = "whatsapp";
  bool asked_again = false;  // a yes/no question repeated after a message that answered nothing
};

struct CartItem {
  std::string id;    // rule id
  std::string name;  // rule question
  double price = 0.0;
  std::string cur;
  std::int64_t qty = 1;
};

struct CartRecord {
  std::vector<CartItem> items;
  double since = 0.0;  // epoch seconds of the last addition
  std::string channel = "whatsapp";
  std::string mode;  // "", "delivery" or "pickup"
};

// text (lower-cased) -> epoch ms when it was last accepted from the sender.
using SpamTrack = std::unordered_map<std::string, std::int64_t>;

struct Trackers {
  std::unordered_map<std::string, SpamTrack> spam_tracker;
  std::unordered_map<std::string, WaitingInput> waiting_input;
  std::unordered_map<std::string, double> complaint_wait;  // epoch seconds of the prompt
  std::unordered_map<std::string, PickWait> pick_wait;
  std::unordered_map<std::string, MenuContext> menu_ctx;
  std::unordered_map<std::string, OrderWait> order_wait;
  std::unordered_map<std::string, CartRecord> cart;
};

}  // namespace qv
