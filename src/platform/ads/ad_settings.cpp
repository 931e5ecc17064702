/*
 * Turns a JSON document or a short option text into checked ad settings. Both ways in, read and
 * applyOption, change a copy of the current settings and store it only when the whole input is
 * good, so a bad input changes nothing. read reports an error by throwing DataError with the key
 * in the text, applyOption by returning the message. The functions above them check one value each
 * and are given the key only for that text.
 */
#include "platform/ads/ad_settings.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace qm {

namespace {

// What a value of the wrong kind is called in an error: numbers, strings and the
// like as written, lists and objects by their kind (they may be long).
std::string shown(const Value& v) { return v.isArray() || v.isObject() ? std::string(v.kindName()) : v.toJson(); }

double chance(const Value& v, const std::string& key) {
  // A value that is not a number becomes -1, so the range test below rejects it with the same
  // message.
  const double d = v.isNumber() ? v.asDouble() : -1;
  if (!std::isfinite(d) || d < 0 || d > 1) throw DataError(key + ": a chance from 0 to 1, not " + shown(v));
  return d;
}

double seconds(const Value& v, const std::string& key) {
  const double d = v.isNumber() ? v.asDouble() : -1;
  if (!std::isfinite(d) || d < 0 || d > 3600) throw DataError(key + ": seconds from 0 to 3600, not " + shown(v));
  return d;
}

std::string text(const Value& v, const std::string& key) {
  if (!v.isString()) throw DataError(key + ": a text, not " + shown(v));
  return v.asString();
}

HouseAd readHouseAd(const Value& v, const std::string& key) {
  if (!v.isObject()) throw DataError(key + ": an object with title, text and picture, not " + shown(v));
  HouseAd ad;
  // Keys may be left out, and their members then keep the defaults of HouseAd. An unknown key is
  // an error, so a misspelt one is noticed.
  for (const auto& [k, x] : v.asObject()) {
    if (k == "title") ad.title = text(x, key + ".title");
    else if (k == "text") ad.text = text(x, key + ".text");
    else if (k == "picture") ad.picture = text(x, key + ".picture");
    else throw DataError(key + ": unknown key '" + k + "' (title, text, picture)");
  }
  return ad;
}

// Changes only the settings named in `v` and writes them straight into `out`. An error can leave
// `out` half changed, which is why read passes a part of its copy.
void readFormat(AdFormatSettings& out, const Value& v, const std::string& key) {
  if (!v.isObject()) throw DataError(key + ": an object with fill and loadSeconds, not " + std::string(v.kindName()));
  for (const auto& [k, x] : v.asObject()) {
    if (k == "fill") {
      out.fill = chance(x, key + ".fill");
    } else if (k == "loadSeconds") {
      // Anything but a list is treated as an empty list and fails the size test.
      const Value::Array& a = x.isArray() ? x.asArray() : Value::Array{};
      if (a.size() != 2) throw DataError(key + ".loadSeconds: [min, max] in seconds, not " + x.toJson());
      const double lo = seconds(a[0], key + ".loadSeconds");
      const double hi = seconds(a[1], key + ".loadSeconds");
      // Both ends are checked before either is stored. Equal ends are allowed: [2, 2] is a fixed
      // time of 2 seconds.
      if (hi < lo) throw DataError(key + ".loadSeconds: the maximum " + a[1].toJson() + " is below the minimum");
      out.minLoadSeconds = lo;
      out.maxLoadSeconds = hi;
    } else {
      throw DataError(key + ": unknown key '" + k + "' (fill, loadSeconds)");
    }
  }
}

// Compares exactly, in lower case, and leaves `out` alone when it returns false.
bool parseViewer(const std::string& s, AdViewer& out) {
  if (s == "auto") out = AdViewer::Auto;
  else if (s == "player") out = AdViewer::Player;
  else if (s == "watch") out = AdViewer::Watch;
  else if (s == "skip") out = AdViewer::Skip;
  else return false;
  return true;
}

bool parseNumber(const std::string& s, double& out) {
  // from_chars ignores the locale and stops at the first character that does not fit, so the end
  // is compared to reject "0.5x". It also reads "inf" and "nan", hence the finite test. `out` may
  // have been written even when the result is false.
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

const char* adViewerName(AdViewer v) {
  switch (v) {
    case AdViewer::Auto: return "auto";
    case AdViewer::Player: return "player";
    case AdViewer::Watch: return "watch";
    case AdViewer::Skip: return "skip";
  }
  // Reached only with a value outside the enumeration.
  return "auto";
}

void AdSettings::read(const Value& doc) {
  if (!doc.isObject()) throw DataError("the settings are a JSON object, not " + std::string(doc.kindName()));
  // Starting from the current values means that keys missing from the document keep their setting,
  // so a second document can change just a few.
  AdSettings next = *this;
  for (const auto& [k, v] : doc.asObject()) {
    // A note may have a value of any kind and is ignored, which leaves room for remarks in the
    // JSON.
    if (k == "note") {
      continue;
    } else if (k == "banner") {
      readFormat(next.banner, v, k);
    } else if (k == "interstitial") {
      readFormat(next.interstitial, v, k);
    } else if (k == "rewarded") {
      readFormat(next.rewarded, v, k);
    } else if (k == "video") {
      readFormat(next.video, v, k);
    } else if (k == "videoSupported") {
      if (!v.isBool()) throw DataError("videoSupported: true or false, not " + shown(v));
      next.videoSupported = v.asBool();
    } else if (k == "retrySeconds") {
      next.retrySeconds = seconds(v, k);
    } else if (k == "closeButtonSeconds") {
      next.closeButtonSeconds = seconds(v, k);
    } else if (k == "skipButtonSeconds") {
      next.skipButtonSeconds = seconds(v, k);
    } else if (k == "videoSeconds") {
      next.videoSeconds = seconds(v, k);
    } else if (k == "showFailure") {
      next.showFailure = chance(v, k);
    } else if (k == "viewer") {
      if (!v.isString() || !parseViewer(v.asString(), next.viewer))
        throw DataError("viewer: auto, player, watch or skip, not " + v.toJson());
    } else if (k == "houseAds") {
      if (!v.isArray()) throw DataError("houseAds: a list of house ads, not " + shown(v));
      // The document's list replaces the earlier house ads instead of adding to them; an empty
      // list removes them all.
      next.houseAds.clear();
      const Value::Array& list = v.asArray();
      for (std::size_t i = 0; i < list.size(); ++i)
        next.houseAds.push_back(readHouseAd(list[i], "houseAds[" + std::to_string(i) + "]"));
    } else {
      throw DataError("unknown key '" + k + "'");
    }
  }
  *this = std::move(next);
}

void AdSettings::setFillForAll(double fill) { banner.fill = interstitial.fill = rewarded.fill = video.fill = fill; }

// Returns an empty string on success, else the message. Words apply from left to right, so
// "never,fill=50%" ends with a fill of 0.5, while "always,loud" fails at the second word and
// changes nothing.
std::string AdSettings::applyOption(const std::string& text) {
  AdSettings next = *this;
  std::stringstream words(text);
  std::string w;
  // An empty text gives no words at all and is caught after the loop. An empty word between two
  // commas is rejected as unknown.
  bool any = false;
  while (std::getline(words, w, ',')) {
    any = true;
    double d = 0;
    if (w == "never") {
      next.setFillForAll(0);
    } else if (w == "always") {
      next.setFillForAll(1);
    } else if (w.rfind("fill=", 0) == 0) {
      std::string n = w.substr(5);
      // "fill=50%" loses its sign, is read as 50 and becomes 0.5. Without the sign, 50 fails the
      // range test, and "fill=%" leaves nothing to read and fails as well.
      const bool percent = !n.empty() && n.back() == '%';
      if (percent) n.pop_back();
      if (!parseNumber(n, d)) return "'" + w + "': fill takes a number, e.g. fill=0.5 or fill=50%";
      if (percent) d /= 100;
      if (d < 0 || d > 1) return "'" + w + "': fill is a chance from 0 to 1";
      next.setFillForAll(d);
    } else if (w.rfind("load=", 0) == 0) {
      // One number sets both ends of the range, so "load=3" makes loads of all four formats take
      // exactly 3 seconds.
      if (!parseNumber(w.substr(5), d) || d < 0 || d > 3600) return "'" + w + "': load takes seconds from 0 to 3600";
      for (AdFormatSettings* f : {&next.banner, &next.interstitial, &next.rewarded, &next.video})
        f->minLoadSeconds = f->maxLoadSeconds = d;
    } else if (w.rfind("viewer=", 0) == 0) {
      if (!parseViewer(w.substr(7), next.viewer)) return "'" + w + "': viewer is auto, player, watch or skip";
    } else {
      return "'" + w + "' is not one of never, always, fill=F, load=S, viewer=V";
    }
  }
  if (!any) return "give never, always, fill=F, load=S or viewer=V";
  *this = std::move(next);
  return {};
}

}  // namespace qm
