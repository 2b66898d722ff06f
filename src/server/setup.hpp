#pragma once
// First setup of a headless install: the setup API that makes the Master Admin
// against the setup code, and the page that drives it from a browser.
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// {ok: true, setup_needed, legacy}. Changes nothing.
Json setup_status();

// What `status` prints for a person: {accounts: [{name, state}], node: {ok,
// version, busy, progress, why}, engine: {ok, busy, progress, why}}. Changes nothing.
Json setup_details();

// One step of the first setup (the body of POST /setup/api): "status" or "master",
// after the setup code is checked. Always a map, answered with status 200.
Json setup_api(const Json& body);

// Retires the setup code and switches every account's website and admin panel on.
// Errors (a document that cannot be saved) reach the caller.
void setup_finish();

// When sealed data exists that the key file no longer opens (the staff user
// store, or a saved secret of any account): the line that says so, naming the
// key file, in the interface language; "" otherwise.
std::string lost_key_notice();

// At a start that needs setup: the lost-key line on the console and in the
// error log, once, before the setup code is shown. True when it was written.
bool announce_lost_key();

// A data folder without its own copy of the staff users, which took the key
// folder's: one line on the console and in the log says so and where they are
// kept, and the copy is then written here. True when it was said.
bool announce_taken_users();

// The page's document, in the interface language.
std::string setup_page_html();

// The setup page's script, compiled in from web/assets/setup.js.
std::string_view setup_js();

// Hands the five above to the website's setup routes.
void register_setup_routes();

}  // namespace qv
