/*
 * Carries out the backend calls as JSON over HTTP and turns the answers into result records. A
 * call builds its body and passes it to Send together with a handler made by Deliver; Send adds
 * the headers, sorts the answer into a parsed object or an error report, and Deliver then runs the
 * call's reader and one of the two callbacks. The readers throw BadReply when a member is missing
 * or has the wrong type, and Deliver turns that into an ordinary error. A successful sign-in
 * stores the session ticket, which Send attaches to the requests that follow.
 */
#include "backend/http_backend_service.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend_settings.hpp"
#include "engine/log.hpp"
#include "platform/url.hpp"

namespace quelmark::backend {

using nlohmann::json;

// ---------------------------------------------------------------- replies

struct HttpBackendService::Reply {
    // Stays false until Send has a 2xx answer whose body parsed to an object, so a path that
    // forgets to set it counts as a failure.
    bool ok = false;
    int32_t status = 0;  // the HTTP status, 0 when no answer arrived
    json body;           // the parsed 2xx body (an object)
    PlayFabError report;  // when !ok
};

namespace {

// A reply that does not follow the contract: the message names the member and what was wrong.
struct BadReply : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Shared by two stages: Send uses it for a body that is not a JSON object, Deliver for an object
// whose members do not fit.
constexpr const char* kInvalidReplyName = "InvalidReply";
// Replies nested deeper than this are refused before parsing (the parsed tree is walked
// recursively).
constexpr size_t kMaxNesting = 128;

// Builds the member path for error messages: "payload.profile" and "playerId" give
// "payload.profile.playerId"; an empty where stands for the top level and adds no dot.
std::string Where(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }

// The library keeps signed, unsigned and floating numbers as separate types; the default case
// gives them one name.
const char* TypeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::discarded: return "invalid";
        default: return "a number";
    }
}

// Being [[noreturn]], it lets AsInt32 end with this call and no return value.
[[noreturn]] void WrongType(const std::string& where, const char* want, const json& got) {
    throw BadReply("'" + where + "' is " + TypeName(got) + ", not " + want);
}

// The member `key`, or nullptr when absent or null.
const json* Optional(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}
// A null member counts as absent, because Optional treats it so, and is reported as missing. The
// reference points into the parsed reply and is valid only while that reply lives.
const json& Required(const json& obj, const char* key, const std::string& where) {
    const json* m = Optional(obj, key);
    if (!m) throw BadReply("'" + Where(where, key) + "' is missing");
    return *m;
}
const json& AsObject(const json& j, const std::string& where) {
    if (!j.is_object()) WrongType(where, "an object", j);
    return j;
}
std::string AsString(const json& j, const std::string& where) {
    if (!j.is_string()) WrongType(where, "a string", j);
    return j.get<std::string>();
}
// The parser stores non-negative integers as unsigned and negative ones as signed, so each kind is
// compared in its own type. 3000000000 is an integer but out of range; 3.0 is a floating number
// and ends in WrongType, as nothing is rounded.
int32_t AsInt32(const json& j, const std::string& where) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned()) {
            const auto v = j.get<uint64_t>();
            if (v <= uint64_t(std::numeric_limits<int32_t>::max())) return int32_t(v);
        } else {
            const auto v = j.get<int64_t>();
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) return int32_t(v);
        }
        throw BadReply("'" + where + "' is out of the 32-bit range");
    }
    WrongType(where, "an integer", j);
}
std::string String(const json& obj, const char* key, const std::string& where) {
    return AsString(Required(obj, key, where), Where(where, key));
}
// An optional string member: empty when absent, an error when of another type.
std::string OptionalString(const json& obj, const char* key, const std::string& where) {
    const json* m = Optional(obj, key);
    return m ? AsString(*m, Where(where, key)) : std::string();
}
bool Bool(const json& obj, const char* key, const std::string& where) {
    const json& m = Required(obj, key, where);
    if (!m.is_boolean()) WrongType(Where(where, key), "a boolean", m);
    return m.get<bool>();
}
const json& Object(const json& obj, const char* key, const std::string& where) {
    return AsObject(Required(obj, key, where), Where(where, key));
}

// {key: {value}} as data records.
std::map<std::string, UserDataRecord> DataRecords(const json& obj, const std::string& where) {
    std::map<std::string, UserDataRecord> out;
    // One entry that is not an object, or has no string "value", throws and so fails the whole
    // reply; no partial map gets out.
    for (const auto& [key, entry] : AsObject(obj, where).items()) {
        const std::string at = where + "." + key;
        UserDataRecord record;
        record.Value = String(AsObject(entry, at), "value", at);
        out.emplace(key, std::move(record));
    }
    return out;
}

// The deepest nesting of arrays and objects in the text (strings skipped).
size_t Nesting(const std::string& text) {
    // Works on the raw text without building a tree: {"a":[1]} gives 2, and {"a":"[["} gives 1
    // because brackets inside strings don't count.
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counts the new level before comparing, so a single "{" already has depth 1.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned
            // counter; the parser refuses such a text afterwards.
            --depth;
        }
    }
    return deepest;
}

// The text as JSON; discarded when it is not JSON or nested too deeply.
json ParseBody(const std::string& text) {
    // The depth is measured before parsing, so an over-deep text never becomes a tree. Exactly 128
    // levels still pass.
    if (Nesting(text) > kMaxNesting) return json(json::value_t::discarded);
    // The last argument turns exceptions off: a malformed text comes back as a discarded value,
    // which callers must test for.
    return json::parse(text, nullptr, false);
}

// Writes compact text. With the replace handler, bytes that are not valid UTF-8 become the
// replacement character; the default handler would throw on them, for instance for a display name
// with a broken byte.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A status of 0 means that no HTTP answer is being described, and leaves HttpStatus empty instead
// of "HTTP 0".
PlayFabError Report(int32_t status, std::string name, std::string message) {
    PlayFabError e;
    e.HttpCode = status;
    e.HttpStatus = status ? "HTTP " + std::to_string(status) : std::string();
    e.ErrorName = std::move(name);
    e.ErrorMessage = std::move(message);
    return e;
}

const char* TransportErrorName(platform::HttpError error) {
    switch (error) {
        case platform::HttpError::Timeout: return "Timeout";
        case platform::HttpError::Connect: return "ConnectionFailed";
        case platform::HttpError::TooLarge: return "ReplyTooLarge";
        default: return "TransportError";
    }
}

// A failed call's report from a non-2xx answer: {errorCode, error, errorMessage}.
PlayFabError StatusReport(int32_t status, const std::string& body) {
    // Starts with a report that is usable by itself and improves it with whatever the body offers.
    // A 503 with an HTML page keeps "HTTP 503" as its message.
    PlayFabError e = Report(status, {}, "HTTP " + std::to_string(status));
    const json parsed = ParseBody(body);
    if (!parsed.is_object()) return e;
    // This body already belongs to a failure, so a member of the wrong type, or a code beyond 32
    // bits, is passed over and must not replace the real status with a complaint about the body.
    if (const json* code = Optional(parsed, "errorCode"); code && code->is_number_integer()) {
        try {
            e.Error = AsInt32(*code, "errorCode");
        } catch (const BadReply&) {
        }
    }
    if (const json* name = Optional(parsed, "error"); name && name->is_string()) e.ErrorName = name->get<std::string>();
    // An empty message is passed over too, so the "HTTP ..." text stays and the report always has
    // something to show.
    if (const json* message = Optional(parsed, "errorMessage"); message && message->is_string() &&
                                                                  !message->get_ref<const std::string&>().empty())
        e.ErrorMessage = message->get<std::string>();
    return e;
}

// Percent-encodes everything but the unreserved characters, so a name stays one path segment.
std::string PathSegment(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned, which keeps c >> 4 within the 16 hex digits for bytes from
    // 0x80 up. "a/b" becomes "a%2Fb": the slash is 0x2F, so the indexes are 2 and 15.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Runs `read` on a successful reply and hands its result on; a reply against the contract
// and any failure go to `error` (once).
template <class R, class Read>
std::function<void(HttpBackendService::Reply&)> Deliver(SuccessCallback<R> success, ErrorCallback error, Read read) {
    // The returned handler owns both callbacks and the reader, since the answer comes after the
    // calling method's own arguments are gone. Either callback may be empty; a failure without an
    // error callback goes unreported.
    return [success = std::move(success), error = std::move(error), read = std::move(read)](HttpBackendService::Reply& reply) {
        if (!reply.ok) {
            if (error) error(reply.report);
            return;
        }
        R result;
        try {
            result = read(reply.body);
        } catch (const BadReply& bad) {
            if (error) error(Report(reply.status, kInvalidReplyName, std::string("The backend's reply does not fit: ") + bad.what()));
            return;
        } catch (const json::exception& bad) {
            if (error) error(Report(reply.status, kInvalidReplyName, std::string("The backend's reply does not fit: ") + bad.what()));
            return;
        }
        // Called outside the try block on purpose: an exception from the caller's own code is not
        // mistaken for a bad reply, and error can't run after success has started.
        if (success) success(result);
    };
}

// Hands the ticket out separately because SignInResult is what the caller's callback gets. Later
// members can still throw after ticket is filled, so the caller must not keep it until this
// function has returned.
SignInResult ReadSignIn(const json& body, std::string& ticket) {
    SignInResult r;
    r.PlayFabId = String(body, "playerId", "");
    ticket = String(body, "sessionTicket", "");
    // Send takes an empty ticket to mean "not signed in" and leaves the header out, so accepting
    // one here would report a sign-in whose later calls carry no ticket.
    if (ticket.empty()) throw BadReply("'sessionTicket' is empty");
    // It travels as a header line.
    for (unsigned char c : ticket)
        if (c < 0x20 || c == 0x7f) throw BadReply("'sessionTicket' holds a control character");
    r.NewlyCreated = Bool(body, "newlyCreated", "");
    const json& entity = Object(body, "entity", "");
    r.Entity.Id = String(entity, "id", "entity");
    r.Entity.Type = String(entity, "type", "entity");
    return r;
}

// Turns the request's switches into a list of part names in the order of the table: with just
// GetUserData and GetTitleData set, parts is ["TitleData", "UserData"]. With none set it is an
// empty array, not null.
json CombinedInfoBody(const GetPlayerCombinedInfoRequestParams& p) {
    json parts = json::array();
    const std::pair<bool, const char*> wanted[] = {
        {p.GetCharacterInventories, "CharacterInventories"}, {p.GetPlayerProfile, "PlayerProfile"},
        {p.GetPlayerStatistics, "PlayerStatistics"},         {p.GetTitleData, "TitleData"},
        {p.GetUserAccountInfo, "AccountInfo"},               {p.GetUserData, "UserData"},
        {p.GetUserInventory, "UserInventory"},               {p.GetUserReadOnlyData, "UserReadOnlyData"},
        {p.GetUserVirtualCurrency, "VirtualCurrency"}};
    for (const auto& [on, name] : wanted)
        if (on) parts.push_back(name);
    return json{{"parts", std::move(parts)},
                {"showDisplayName", p.ProfileConstraints.ShowDisplayName},
                {"showAvatarUrl", p.ProfileConstraints.ShowAvatarUrl}};
}

GetPlayerCombinedInfoResult ReadCombinedInfo(const json& body) {
    GetPlayerCombinedInfoResult r;
    r.PlayFabId = String(body, "playerId", "");
    const json& payload = Object(body, "payload", "");
    GetPlayerCombinedInfoResultPayload& out = r.InfoResultPayload;
    // The parts below are optional: an absent or null one leaves its field of the result as it was
    // created. One that is present must fit completely, or the whole reply is refused.
    if (const json* profile = Optional(payload, "profile")) {
        AsObject(*profile, "payload.profile");
        PlayerProfileModel model;
        // Once a profile is sent, its player id is required; the name and picture address may be
        // missing and are then empty.
        model.PlayerId = String(*profile, "playerId", "payload.profile");
        model.DisplayName = OptionalString(*profile, "displayName", "payload.profile");
        model.AvatarUrl = OptionalString(*profile, "avatarUrl", "payload.profile");
        out.PlayerProfile = std::move(model);
    }
    if (const json* currencies = Optional(payload, "virtualCurrency"))
        for (const auto& [code, amount] : AsObject(*currencies, "payload.virtualCurrency").items())
            out.UserVirtualCurrency[code] = AsInt32(amount, "payload.virtualCurrency." + code);
    if (const json* data = Optional(payload, "userData")) out.UserData = DataRecords(*data, "payload.userData");
    if (const json* data = Optional(payload, "userReadOnlyData"))
        out.UserReadOnlyData = DataRecords(*data, "payload.userReadOnlyData");
    return r;
}

}  // namespace

// ---------------------------------------------------------------- set-up

std::unique_ptr<HttpBackendService> HttpBackendService::Create(HttpBackendOptions options, std::string* error) {
    // Checks the address once, before a service exists, so Send can join address and path without
    // testing them again. The caller gets either a service or null with the reason in *error;
    // error itself may be null.
    std::string why;
    const std::optional<platform::UrlParts> url = platform::ParseUrl(options.baseAddress, &why);
    auto refuse = [error](std::string text) -> std::unique_ptr<HttpBackendService> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (!url) return refuse("the backend address '" + options.baseAddress + "' is not a URL: " + why);
    if (url->scheme != "https" && url->scheme != "http")
        return refuse("the backend address '" + options.baseAddress + "' is neither https nor http");
    // Requests carry session tickets and sign-in tokens in the clear over plain http, so that
    // scheme is accepted only for a server on the same machine.
    if (url->scheme == "http" && !platform::IsLoopbackHost(url->host))
        return refuse("the backend address '" + options.baseAddress + "' uses plain http to a host that is not loopback");
    // Send appends the path to the end of this text. After a "?" or "#" the path would land inside
    // the query or fragment and never reach the server as a path.
    if (options.baseAddress.find_first_of("?#") != std::string::npos)
        return refuse("the backend address '" + options.baseAddress + "' carries a query or fragment");
    while (!options.baseAddress.empty() && options.baseAddress.back() == '/') options.baseAddress.pop_back();
    // The trailing slashes are gone by now because the paths start with one: an address ending in
    // "/api/" would otherwise give "/api//v1/friends".
    return std::unique_ptr<HttpBackendService>(new HttpBackendService(std::move(options)));
}

// Always returns a service, so callers need no null test. An empty address gives the unavailable
// one without a log line; an address that Create refuses gives the same one and logs the reason.
std::unique_ptr<IBackendService> MakeBackendService(const BackendSettings& settings) {
    if (settings.backendAddress.empty()) return std::make_unique<UnavailableBackendService>();
    HttpBackendOptions options;
    options.baseAddress = settings.backendAddress;
    options.titleId = settings.titleId;
    // Seconds to milliseconds, rounded to the nearest: 2.5 becomes 2500, and a product of
    // 1999.9999 becomes 2000 where a plain cast would cut it to 1999.
    options.timeoutMs = int64_t(std::llround(double(settings.backendTimeoutSeconds) * 1000.0));
    options.maxReplyBytes = size_t(settings.backendMaxReplyBytes);
    options.caFile = settings.backendCaFile;
    std::string why;
    if (std::unique_ptr<HttpBackendService> service = HttpBackendService::Create(std::move(options), &why))
        return service;
    engine::Debug::LogError("(Backend) " + why + "; the backend is unavailable");
    return std::make_unique<UnavailableBackendService>();
}

// ---------------------------------------------------------------- transport

void HttpBackendService::Send(const char* method, const std::string& path, std::string body,
                              std::function<void(Reply&)> onReply) {
    platform::HttpRequest request;
    request.method = method;
    request.url = options_.baseAddress + path;
    request.headers = {{"Content-Type", "application/json"}, {"X-Title-Id", options_.titleId}};
    // Before the first successful sign-in the header is left out. A later sign-in request still
    // carries the ticket of the earlier one, since the ticket is replaced only when the new reply
    // has been read.
    if (!sessionTicket_.empty()) request.headers.emplace_back("X-Session-Ticket", sessionTicket_);
    request.body = std::move(body);
    request.timeoutMs = options_.timeoutMs;
    request.maxBodyBytes = options_.maxReplyBytes;
    request.caFile = options_.caFile;
    // Copied so that the handler needs neither this nor options_ when the answer arrives.
    const size_t cap = options_.maxReplyBytes;
    http_.Send(std::move(request), [onReply = std::move(onReply), cap](platform::HttpResponse response) {
        Reply reply;
        reply.status = int32_t(response.status);
        // Transport errors are tested first, because the status means nothing without a complete
        // answer; the report gets status 0 for the same reason.
        if (response.error != platform::HttpError::None) {
            std::string text = response.error == platform::HttpError::TooLarge
                                   ? "The backend's reply is larger than " + std::to_string(cap) + " bytes"
                                   : response.errorText;
            reply.report = Report(0, TransportErrorName(response.error), std::move(text));
        } else if (response.status < 200 || response.status >= 300) {
            reply.report = StatusReport(int32_t(response.status), response.body);
        } else {
            // A 2xx answer must hold a JSON object even for calls that ignore its content: an
            // empty body, as with a 204, is discarded by the parser and reported as not JSON,
            // while "{}" is accepted.
            reply.body = ParseBody(response.body);
            if (reply.body.is_object())
                reply.ok = true;
            else
                reply.report = Report(int32_t(response.status), kInvalidReplyName,
                                      reply.body.is_discarded() ? "The backend's reply is not JSON"
                                                                : "The backend's reply is not a JSON object");
        }
        onReply(reply);
    });
}

// Shared by the four sign-in calls, which differ in path and body alone. The reader captures this,
// so the service has to be alive when the reply is handled.
void HttpBackendService::SignIn(const char* path, std::string body, SuccessCallback<SignInResult> success,
                                ErrorCallback error) {
    Send("POST", path, std::move(body),
         Deliver<SignInResult>(std::move(success), std::move(error), [this](const json& reply) {
             // The ticket is read into a local first. If ReadSignIn throws, the lines after it
             // don't run, and the previous ticket, player id and entity stay together unchanged.
             std::string ticket;
             SignInResult result = ReadSignIn(reply, ticket);
             // These members are set before Deliver calls success, so a request started from the
             // success callback already carries the new ticket.
             sessionTicket_ = std::move(ticket);
             playerId_ = result.PlayFabId;
             entity_ = result.Entity;
             return result;
         }));
}

// ---------------------------------------------------------------- calls

void HttpBackendService::SignInWithDevice(const DeviceSignInRequest& request, SuccessCallback<SignInResult> success,
                                          ErrorCallback error) {
    // The library reads a braced list of pairs that each start with a string as an object; the
    // bodies below rely on this.
    const json body{{"deviceId", request.DeviceId},
                    {"deviceModel", request.DeviceModel},
                    {"os", request.OS},
                    {"createAccount", request.CreateAccount}};
    SignIn("/v1/auth/device", Dump(body), std::move(success), std::move(error));
}

void HttpBackendService::SignInWithCustomId(const CustomIdSignInRequest& request,
                                            SuccessCallback<SignInResult> success, ErrorCallback error) {
    // Starting from an explicit object matters when there are no tags: a default json value would
    // be sent as null, this one as {}.
    json tags = json::object();
    for (const auto& [key, value] : request.CustomTags) tags[key] = value;
    const json body{{"customId", request.CustomId}, {"customTags", std::move(tags)}, {"createAccount", request.CreateAccount}};
    SignIn("/v1/auth/custom-id", Dump(body), std::move(success), std::move(error));
}

void HttpBackendService::SignInWithIdentityToken(const IdentityTokenSignInRequest& request,
                                                 SuccessCallback<SignInResult> success, ErrorCallback error) {
    const json body{{"identityToken", request.IdentityToken}, {"createAccount", request.CreateAccount}};
    SignIn("/v1/auth/identity-token", Dump(body), std::move(success), std::move(error));
}

void HttpBackendService::SignInWithServerAuthCode(const ServerAuthCodeSignInRequest& request,
                                                  SuccessCallback<SignInResult> success, ErrorCallback error) {
    const json body{{"serverAuthCode", request.ServerAuthCode}, {"createAccount", request.CreateAccount}};
    SignIn("/v1/auth/server-auth-code", Dump(body), std::move(success), std::move(error));
}

void HttpBackendService::ExecuteFunction(const ExecuteFunctionRequest& request,
                                         SuccessCallback<ExecuteFunctionResult> success, ErrorCallback error) {
    // The parameter comes as JSON text and is parsed so that it sits in the body as a value;
    // inserting the text directly would send it as one quoted string. The nesting limit for
    // replies applies here too.
    json parameter = ParseBody(request.FunctionParameter.ToJson());
    if (parameter.is_discarded()) {
        // No request is sent in this case, and error runs before ExecuteFunction returns, unlike
        // errors that come with an answer.
        if (error) error(Report(0, "InvalidRequest", "The parameter of " + request.FunctionName + " is not JSON"));
        return;
    }
    // The entity is taken from the request and not from the one stored at sign-in, so the caller
    // has to fill it in.
    const json body{{"entity", {{"id", request.Entity.Id}, {"type", request.Entity.Type}}},
                    {"parameter", std::move(parameter)}};
    // The function name is the one variable part of a path in this file, hence the encoding.
    Send("POST", "/v1/functions/" + PathSegment(request.FunctionName), Dump(body),
         Deliver<ExecuteFunctionResult>(std::move(success), std::move(error), [](const json& reply) {
             ExecuteFunctionResult r;
             r.FunctionName = String(reply, "functionName", "");
             // The result goes back to JSON text for the caller to read as its own type. A string
             // result keeps its quotes, and spacing and key order can differ from what was sent.
             // An absent or null result leaves the field at its default.
             if (const json* result = Optional(reply, "functionResult")) r.FunctionResult = Dump(*result);
             return r;
         }));
}

void HttpBackendService::GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                                               SuccessCallback<GetPlayerCombinedInfoResult> success,
                                               ErrorCallback error) {
    Send("POST", "/v1/player/combined-info", Dump(CombinedInfoBody(request.InfoRequestParameters)),
         Deliver<GetPlayerCombinedInfoResult>(std::move(success), std::move(error), &ReadCombinedInfo));
}

void HttpBackendService::UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                                    SuccessCallback<UpdateUserTitleDisplayNameResult> success,
                                                    ErrorCallback error) {
    Send("POST", "/v1/player/display-name", Dump(json{{"displayName", request.DisplayName}}),
         Deliver<UpdateUserTitleDisplayNameResult>(std::move(success), std::move(error), [](const json& reply) {
             UpdateUserTitleDisplayNameResult r;
             // The name handed on is the one in the reply, not the one requested, so callers
             // should show this one.
             r.DisplayName = String(reply, "displayName", "");
             return r;
         }));
}

void HttpBackendService::UpdateUserData(const UpdateUserDataRequest& request,
                                        SuccessCallback<UpdateUserDataResult> success, ErrorCallback error) {
    // An explicit object again, so an update without entries sends {} under "data".
    json data = json::object();
    for (const auto& [key, value] : request.Data) data[key] = value;
    Send("POST", "/v1/player/user-data", Dump(json{{"data", std::move(data)}}),
         Deliver<UpdateUserDataResult>(std::move(success), std::move(error),
                                       [](const json&) { return UpdateUserDataResult{}; }));
}

void HttpBackendService::GetUserReadOnlyData(const GetUserDataRequest& request,
                                             SuccessCallback<GetUserDataResult> success, ErrorCallback error) {
    Send("POST", "/v1/player/read-only-data", Dump(json{{"keys", request.Keys}}),
         Deliver<GetUserDataResult>(std::move(success), std::move(error), [](const json& reply) {
             GetUserDataResult r;
             // "data" is required even when none of the keys has a record: the backend must answer
             // with an empty object, since leaving it out is an error.
             r.Data = DataRecords(Required(reply, "data", ""), "data");
             return r;
         }));
}

void HttpBackendService::GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult> success,
                                        ErrorCallback error) {
    Send("GET", "/v1/friends", {},
         Deliver<GetFriendsListResult>(std::move(success), std::move(error), [](const json& reply) {
             // The list must be present as well; a player without friends needs an empty array,
             // not a missing or null member.
             const json& friends = Required(reply, "friends", "");
             if (!friends.is_array()) WrongType("friends", "an array", friends);
             GetFriendsListResult r;
             for (size_t i = 0; i < friends.size(); ++i) {
                 // The index goes into the path, so an error names the exact entry, such as
                 // 'friends[2].playerId'. One bad entry fails the whole list.
                 const std::string at = "friends[" + std::to_string(i) + "]";
                 const json& entry = AsObject(friends[i], at);
                 FriendInfo info;
                 info.FriendPlayFabId = String(entry, "playerId", at);
                 info.TitleDisplayName = OptionalString(entry, "displayName", at);
                 // The reply has a single id and name per friend; both are copied into the profile
                 // so that code reading either place sees the same values.
                 info.Profile.PlayerId = info.FriendPlayFabId;
                 info.Profile.DisplayName = info.TitleDisplayName;
                 r.Friends.push_back(std::move(info));
             }
             return r;
         }));
}

void HttpBackendService::RegisterForPush(const PushRegistrationRequest& request, SuccessCallback<EmptyResponse> success,
                                         ErrorCallback error) {
    const json body{{"deviceToken", request.DeviceToken},
                    {"sendConfirmation", request.SendPushNotificationConfirmation},
                    {"confirmationMessage", request.ConfirmationMessage}};
    Send("POST", "/v1/push/register", Dump(body),
         Deliver<EmptyResponse>(std::move(success), std::move(error), [](const json&) { return EmptyResponse{}; }));
}

void HttpBackendService::GetAdPlacements(const GetAdPlacementsRequest& request,
                                         SuccessCallback<GetAdPlacementsResult> success, ErrorCallback error) {
    Send("POST", "/v1/ads/placements", Dump(json{{"appId", request.AppId}}),
         Deliver<GetAdPlacementsResult>(std::move(success), std::move(error), [](const json& reply) {
             // Same rules as for the friends list: a required array, an index in the error path,
             // and no partial result.
             const json& placements = Required(reply, "placements", "");
             if (!placements.is_array()) WrongType("placements", "an array", placements);
             GetAdPlacementsResult r;
             for (size_t i = 0; i < placements.size(); ++i) {
                 const std::string at = "placements[" + std::to_string(i) + "]";
                 const json& entry = AsObject(placements[i], at);
                 AdPlacementDetails details;
                 details.PlacementName = String(entry, "placementName", at);
                 details.PlacementId = String(entry, "placementId", at);
                 details.RewardId = String(entry, "rewardId", at);
                 // An absent or null count leaves the field at its default; a zero that is sent is
                 // stored as zero, so the two cases go through different paths.
                 if (const json* views = Optional(entry, "viewsRemaining"))
                     details.PlacementViewsRemaining = AsInt32(*views, Where(at, "viewsRemaining"));
                 r.AdPlacements.push_back(std::move(details));
             }
             return r;
         }));
}

void HttpBackendService::ReportAdActivity(const ReportAdActivityRequest& request, SuccessCallback<EmptyResponse> success,
                                          ErrorCallback error) {
    // The activity travels as the number of its enumerator, so reordering or renumbering that
    // enumeration changes what the backend receives.
    const json body{{"placementId", request.PlacementId},
                    {"rewardId", request.RewardId},
                    {"activity", static_cast<int32_t>(request.Activity)}};
    Send("POST", "/v1/ads/activity", Dump(body),
         Deliver<EmptyResponse>(std::move(success), std::move(error), [](const json&) { return EmptyResponse{}; }));
}

void HttpBackendService::RewardAdActivity(const RewardAdActivityRequest& request, SuccessCallback<EmptyResponse> success,
                                          ErrorCallback error) {
    // Sends the same two ids that GetAdPlacements reads for an entry. The reply brings no reward
    // data to the caller, just success or an error.
    const json body{{"placementId", request.PlacementId}, {"rewardId", request.RewardId}};
    Send("POST", "/v1/ads/reward", Dump(body),
         Deliver<EmptyResponse>(std::move(success), std::move(error), [](const json&) { return EmptyResponse{}; }));
}

}  // namespace quelmark::backend
