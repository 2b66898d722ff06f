#pragma once
// The engine bridge: the local HTTP server (127.0.0.1, a port the system picks)
// that every account's WhatsApp engine calls. Each request names its account with
// the X-Engine-Token header and runs bound to that account, so DB(), ENGINE() and
// the bot work for it. Routes (all JSON):
//   GET  /internal/outgoing?connected=1  queued messages, contact saves, command, requests
//   POST /internal/status                the engine's state report
//   POST /internal/incoming              a customer message; answered with the bot's actions
//   POST /internal/otp-failed            a verification code could not be delivered
//   POST /internal/outgoing-result       the outcome of one queued message
//   POST /internal/receipt               a delivery receipt
//   POST /internal/avatar                a profile picture
//   POST /internal/broadcast-lists       the number's broadcast lists
//   POST /internal/contact-result        the outcome of one contact save
// A bad token gets 403 {"detail": "forbidden"}, an unknown path 404 {"detail":
// "not found"}, other methods 501. A body that cannot be used (missing, longer
// than BRIDGE_MAX_BODY, not a JSON object, not UTF-8, chunked) is an empty map;
// when its bytes were not read the connection closes after the answer. A route
// that fails answers 500 and logs an "engine" error line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "net/http_server.hpp"
#include "records/list_places.hpp"

namespace qv {

inline constexpr std::size_t BRIDGE_MAX_BODY = 5'000'000;   // bytes, inclusive
inline constexpr std::size_t POLL_MAX_MESSAGES = 20;        // per outgoing poll
inline constexpr std::size_t POLL_MAX_CONTACTS = 10;        // per outgoing poll
inline constexpr std::size_t RECEIPT_BUFFER_CAP = 500;      // early receipts kept, all accounts
inline constexpr std::size_t SEND_ERROR_CHARS = 300;        // engine's failure reason kept
inline constexpr std::size_t AVATAR_MAX_BYTES = 2'000'000;  // larger pictures become the marker

// ---- what the bridge hands on (installed by the layers that own them) ----------

// Who answers customers' messages. Replies are ReplyResult maps ({"mark_read",
// "actions"}). Without one installed (or after set_bridge_bot({})) the request's
// account's BotBrain answers; tests install stand-ins.
struct BridgeBot {
  std::function<Json(const std::string& jid, const std::string& text, const std::string& push_name,
                     const std::string& audio, double voice_secs)>
      handle_incoming;
  std::function<Json(const std::string& jid, const Json& choice, const std::string& push_name)>
      poll_choice;
  std::function<void(const std::string& jid)> otp_delivery_failed;
};
void set_bridge_bot(BridgeBot bot);

// Voice-note transcription of a file in the account's media folder: the text and
// the audio's length in seconds. Until installed: no transcript, length 0.
struct VoiceTranscript {
  std::string text;
  double seconds = 0.0;
};
using VoiceTranscriber = std::function<VoiceTranscript(const std::string& path)>;
void set_voice_transcriber(VoiceTranscriber fn);
// The installed transcriber's result for a media file's full path (none installed:
// empty text, length 0).
VoiceTranscript transcribe_voice(const std::string& path);

// The campaigns' share of a send result (CampaignRunner.on_result): runs inside
// the document transaction; true when the message was a campaign message (its id
// begins "bc-"), whether or not a campaign still holds it. Until installed, "bc-"
// messages are recognised and nothing else is done.
using CampaignResultHandler =
    std::function<bool(Json& d, const std::string& msg_id, bool ok, const std::string& wa_id,
                       const std::optional<std::string>& late_status)>;
void set_campaign_result_handler(CampaignResultHandler fn);

// ---- the server --------------------------------------------------------------

// Server settings of the bridge: 127.0.0.1, port 0, Server "EngineBridge",
// failures logged with source "engine", only GET and POST.
HttpServerOptions bridge_server_options();

// The request frame and route table (token check, account binding, body reading).
HttpResponse handle_bridge_request(HttpRequest& req);

// One bridge server. The process has one (start_engine_bridge); tests make their own.
class EngineBridge {
 public:
  explicit EngineBridge(HttpServerOptions options = bridge_server_options());
  void start();  // throws std::system_error when it cannot listen
  void stop();
  std::uint16_t port() const;
  HttpServer& server() { return *server_; }

 private:
  std::unique_ptr<HttpServer> server_;
};

// Starts the process's bridge once and publishes its port (INTERNAL_PORT, handed
// to every engine as APP_PORT); later calls do nothing. A failure to listen throws.
void start_engine_bridge();
// Stops the process's bridge when it was started (shutdown's last step).
void stop_engine_bridge();
bool engine_bridge_started();
// The port the bridge listens on; 0 until it listens.
int INTERNAL_PORT();

// ---- incoming messages ---------------------------------------------------------

// The answer to one IncomingMessageBody: the bot's reply re-addressed to the chat
// id, with mark_read and seen_delay; any failure gives the empty reply and a "bot"
// error line.
Json handle_incoming_message(const Json& body);
// A verification code could not be delivered to body["jid"].
void otp_failed(const Json& body);
// Seconds the customer's message stays unread, from the document's settings:
// "fixed" a whole number 1..60, "random" a tenth-rounded draw between min and max,
// otherwise 0.
Json seen_delay(const Json& d);

// ---- outgoing queue, results and receipts ---------------------------------------

// The engine's poll: the waiting command, and while connected with no command at
// most 20 queued messages (their history entries become "sending"), at most 10
// contact saves (when sync_contacts is on) and the waiting engine requests.
Json pop_outgoing(bool connected);
// Logs the outcome of one contact save.
void contact_result(const Json& data);
// Applies one SendResult to the history entry or campaign of its message.
void outgoing_result(const Json& data);
// Applies one ReceiptReport; a receipt for a message nothing carries yet waits in
// the receipt buffer for its send result. Throws for a status that is no number.
void apply_receipt(const Json& data);
// Where campaign recipients' WhatsApp message ids were put (their send results note
// them; the outer number is the campaign's position), so a receipt finds its
// recipient without a pass over every list.
ListPlaces& campaign_wa_places();
// The recipients of campaign c of `campaigns` when it sends to each of them (not
// one message to a list), else null: the lists whose places are noted.
const Json* personal_recipients(const Json& campaigns, std::size_t c);

// The status a receipt code means ("sent", "delivered", "seen"), or nothing.
// Falsy values count as 0; throws std::invalid_argument for a value that is no
// whole number.
std::optional<std::string> receipt_status(const Json& code);
// Raises entry["status"] to `status` when it ranks strictly higher (and stamps
// status_time); true when it did.
bool upgrade_status(Json& entry, std::string_view status);
// Takes the buffered receipt status of a WhatsApp message id out of the buffer.
std::optional<std::string> take_buffered_receipt(const std::string& wa_id);
// Buffers a receipt status (a higher one replaces a lower; the oldest id goes past the cap).
void buffer_receipt(const std::string& wa_id, const std::string& status);
std::size_t receipt_buffer_size();
void clear_receipt_buffer();
// Forgets that the "contacts not supported" warning was logged (tests).
void reset_contact_warning();

// ---- profile pictures and broadcast lists ----------------------------------------

// The current account's picture base path for a phone number ("avatars/<32 hex of
// SHA-256 of the digits>", no extension); "" when the text holds no digit 0-9.
std::string avatar_path(std::string_view phone);
// Stores an AvatarReport as <name>.jpg, <name>.png or an empty <name>.none.
void store_avatar(const Json& body);

// Merges a BroadcastListsReport into wa_broadcast_lists.
void store_broadcast_lists(const Json& data);
// Asks the current account's engine to read its broadcast lists again.
[[nodiscard]] SvcResult svc_refresh_broadcast_lists();

}  // namespace qv
