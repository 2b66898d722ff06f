// The JSON type: ordered objects with indexed lookups, write tracking, the writer.
#include "base/json.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "base/values.hpp"

namespace {

using qv::Json;

// Large maps keep their order and find every key through any mix of changes.
TEST(JsonMap, LookupsFollowInsertsAndErases) {
  Json j = Json::object();
  std::vector<std::string> order;
  std::mt19937 rng(5);
  for (int step = 0; step < 4000; ++step) {
    std::string key = "k" + std::to_string(rng() % 700);
    if (rng() % 4 == 0) {
      j.erase(key);
      order.erase(std::remove(order.begin(), order.end(), key), order.end());
    } else {
      if (!j.contains(key)) order.push_back(key);
      j[key] = step;
    }
  }
  std::vector<std::string> got;
  for (const auto& [k, v] : j.items()) got.push_back(k);
  EXPECT_EQ(got, order);
  for (const auto& k : order) EXPECT_NE(j.find(k), j.end()) << k;
  EXPECT_EQ(j.find("k999"), j.end());
  const Json copy = j;
  for (const auto& k : order) EXPECT_TRUE(copy.contains(k)) << k;
}

TEST(JsonMap, BehavesLikeAnOrderedObject) {
  Json a = Json::parse(R"({"b": 1, "a": 2, "b": 3})");  // the last value, the first place
  EXPECT_EQ(a.dump(), R"({"b":3,"a":2})");
  Json b = Json{{"a", 2}, {"b", 3}};
  EXPECT_NE(a, b);  // order counts
  b.erase("a");
  b["a"] = 2;
  EXPECT_EQ(b.dump(), R"({"b":3,"a":2})");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.value("a", 0), 2);
  EXPECT_THROW(static_cast<void>(a.at("zz")), Json::out_of_range);
  Json c = a;
  c["a"] = 5;
  EXPECT_EQ(a["a"], 2);
}

// Documents are handled like dicts: a member held by reference stays valid while
// other keys are added (a moving store would leave it dangling).
TEST(JsonMap, MemberReferencesSurviveAddingKeys) {
  Json j = Json::object();
  j["actions"] = Json::array({1, 2});
  Json& actions = j["actions"];
  for (int i = 0; i < 1000; ++i) j["k" + std::to_string(i)] = i;
  EXPECT_EQ(&actions, &j["actions"]);
  EXPECT_EQ(actions.size(), 2u);
}

// Code that fills the underlying store directly still gets right answers.
TEST(JsonMap, EntriesAddedBehindTheMapsBackAreStillFound) {
  Json j = Json::object();
  for (int i = 0; i < 20; ++i) j["k" + std::to_string(i)] = i;
  auto& vec = static_cast<Json::object_t::Container&>(j.get_ref<Json::object_t&>());
  vec.emplace_back("late", 1);
  EXPECT_TRUE(std::as_const(j).contains("late"));
  j["after"] = 2;
  EXPECT_EQ(j["late"], 1);
  EXPECT_EQ(j["k3"], 3);
}

TEST(JsonMap, TrackedMapRecordsEntriesReachedForWriting) {
  Json j = Json{{"a", 1}, {"b", Json::array()}, {"c", Json::object()}, {"d", 4}};
  auto& map = j.get_ref<Json::object_t&>();
  map.track_touches(true);
  const auto& touches = *map.touches();
  // Looking through the map itself marks nothing.
  EXPECT_NE(std::as_const(map).find("a"), map.cend());
  EXPECT_TRUE(touches.keys.empty());
  j["b"].push_back(1);
  j.find("c")->emplace("x", 1);
  j.at("a") = 2;
  EXPECT_EQ(touches.keys, (std::vector<std::string>{"b", "c", "a"}));
  j.erase("d");
  j["e"] = 5;
  EXPECT_TRUE(touches.touched("d"));
  EXPECT_TRUE(touches.touched("e"));
  map.touches()->reset();
  for (auto& [k, v] : j.items()) (void)v;
  EXPECT_EQ(touches.keys.size(), 4u);
  Json copy = j;  // copies are not tracked
  EXPECT_EQ(copy.get_ref<Json::object_t&>().touches(), nullptr);
}

// A read through the const helpers reaches nothing for writing (nlohmann's own
// const lookups walk the map with its writing iterator); a write of the value
// already held reaches nothing either.
TEST(JsonMap, ReadingHelpersAndUnchangedWritesMarkNothing) {
  Json j = Json{{"a", 1}, {"b", Json{{"x", 1}}}, {"c", "t"}, {"n", 1}};
  auto& map = j.get_ref<Json::object_t&>();
  map.track_touches(true);
  const auto& touches = *map.touches();
  const Json& cj = j;
  EXPECT_EQ(qv::member_or_null(cj, "a"), 1);
  EXPECT_TRUE(qv::member_or_null(cj, "b").is_object());
  EXPECT_TRUE(qv::member_or_null(cj, "gone").is_null());
  EXPECT_EQ(touches.keys, std::vector<std::string>{});
  qv::set_if_moved(j, "a", 1);
  qv::set_if_moved(j, "b", Json{{"x", 1}});
  qv::set_if_moved(j, "c", "t");
  EXPECT_EQ(touches.keys, std::vector<std::string>{});
  qv::set_if_moved(j, "n", 1.0);  // equal by ==, but another text
  qv::set_if_moved(j, "c", "u");
  qv::set_if_moved(j, "new", 2);
  EXPECT_EQ(touches.keys, (std::vector<std::string>{"n", "c", "new"}));
  EXPECT_EQ(qv::to_json_text(j, -1), R"({"a": 1, "b": {"x": 1}, "c": "u", "n": 1.0, "new": 2})");
}

TEST(JsonWriter, MatchesTheLibraryLayout) {
  Json doc = Json::parse(R"({
    "text": "a \"quoted\" \\ line\nnext\ttab \u0001 \u001f \u007f ok",
    "urdu": "جواب 📌", "int": -12, "big": 18446744073709551615, "float": 2.5,
    "whole": 100.0, "tiny": 1e-7, "flags": [true, false, null],
    "empty": {"a": [], "o": {}}, "nested": [[1, [2]], {"k": {"l": "m"}}]
  })");
  EXPECT_EQ(qv::to_json_text(doc, 4), doc.dump(4));
  EXPECT_EQ(qv::to_json_text(doc, 2), doc.dump(2));
  EXPECT_EQ(qv::to_json_text(Json{{"a", 1}, {"b", Json::array({1, 2})}}, -1),
            R"({"a": 1, "b": [1, 2]})");
  EXPECT_EQ(qv::to_json_text(Json(std::nan("")), 4), "null");
}

// The ASCII form: only characters past U+007F change (DEL is ASCII and stays),
// keys too, and a bad byte is one replacement character.
TEST(JsonWriter, AsciiFormEscapesEveryCharacterPastAscii) {
  Json doc = Json{{"k\xc3\xa9", "a\"\\\n\x01\x7f \xc3\xa9 \xf0\x9f\x98\x80 \xff!"}};
  EXPECT_EQ(qv::to_json_text(doc, -1, true), R"({"k\u00e9": "a\"\\\n\u0001)"
                                             "\x7f"
                                             R"( \u00e9 \ud83d\ude00 \ufffd!"})");
  std::string inside;
  qv::append_json_string_inside(inside, "\xc3\xa9\"", false);
  EXPECT_EQ(inside, "\xc3\xa9\\\"");
}

TEST(JsonWriter, RepairsBadTextAndRefusesDepth) {
  EXPECT_EQ(qv::to_json_text(Json("a\xff"
                                  "b"),
                             4),
            "\"a\xef\xbf\xbd"
            "b\"");
  Json deep = Json::array();
  Json* at = &deep;
  for (int i = 0; i < 50; ++i) {
    at->push_back(Json::array());
    at = &at->back();
  }
  EXPECT_EQ(qv::json_nesting_depth(R"({"a": [1, {"b": "]]\"[[["}], "c": {}})"), 3);
  EXPECT_EQ(qv::json_nesting_depth(deep.dump()), 51);
  std::string out;
  EXPECT_THROW(qv::write_json(out, deep, 4, 0, 10), std::runtime_error);
  EXPECT_NO_THROW(qv::write_json(out, deep, 4, 0, 100));
}

}  // namespace
