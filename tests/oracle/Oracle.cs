// The reference side of the save-file tests: writes profiles and promotion lists
// with the runtime's binary formatter in the styles earlier builds of the game
// used, and reads back files that the game wrote.
//
//   mono Oracle.exe write DIR   writes every case below as DIR/<case>.Gd
//   mono Oracle.exe check DIR   for each DIR/*.Gd: deserialises it, writes it again
//                               as <file>.roundtrip and its members as <file>.json
//                               (or the failure as <file>.error)
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

public static class Oracle {
  static PlayerCar Car(int id, int unlock, int upgrade, int level, float speed, float accel, float control, float n2o,
                       bool locked, bool full) {
    return new PlayerCar { ID = id, UnlockPrice = unlock, UpgradePrice = upgrade, UpgradeLevel = level, Speed = speed,
                           Acceleration = accel, Control = control, N2O = n2o, isLocked = locked,
                           isFullyUpgraded = full };
  }

  static PlayerEnvironment Env(int id, int price, bool locked) {
    return new PlayerEnvironment { ID = id, UnlockPrice = price, isLocked = locked };
  }

  // A profile a few levels in: five trucks and four environments, added one by one.
  static PlayerDataSerializeable Typical() {
    var p = new PlayerDataSerializeable();
    p.PlayerGold = 1234;
    p.PlayerCash = 56789;
    p.Rank = 3;
    p.xpoints = 420;
    p.CarsList.Add(Car(1, 0, 1500, 2, 0.35f, 0.3f, 0.4f, 0.2f, false, false));
    p.CarsList.Add(Car(2, 2500, 3000, 0, 0.45f, 0.4f, 0.45f, 0.3f, true, false));
    p.CarsList.Add(Car(3, 5000, 4500, 5, 1f, 1f, 1f, 1f, false, true));
    p.CarsList.Add(Car(4, 8000, 6000, 0, 0.65f, 0.6f, 0.55f, 0.5f, true, false));
    p.CarsList.Add(Car(5, 12000, 8000, 0, 0.75f, 0.7f, 0.65f, 0.6f, true, false));
    p.envioronmentList.Add(Env(1, 0, false));
    p.envioronmentList.Add(Env(2, 1500, false));
    p.envioronmentList.Add(Env(3, 3000, true));
    p.envioronmentList.Add(Env(4, 4500, true));
    p.CurrentSelectedVehicle = 3;
    p.LastUnlockedVehicle = 3;
    p.CurrentEnvironment = 2;
    p.SelectedControl = 2;
    p.isSoundOn = false;
    p.currentSelectMountainLevel = 4;
    p.currentSelectLevel = 7;
    p.isRateUSDone = true;
    p.LastUnlockedLevel = 8;
    p.LastUnlockedMountainLevel = 4;
    p.BestTime = 123.456f;
    p.isNotFirstTime = true;
    p.SensivityValue = 0.8f;
    p.isHighQuality = true;
    return p;
  }

  // Lists whose arrays are much longer than their entries, after removals.
  static PlayerDataSerializeable LargeCapacity() {
    var p = Typical();
    p.CarsList = new List<PlayerCar>(261);
    for (int i = 1; i <= 6; i++) p.CarsList.Add(Car(i, i * 100, i * 10, 0, 0.1f * i, 0.2f, 0.3f, 0.4f, i > 1, false));
    p.CarsList.RemoveAt(5);
    p.envioronmentList = new List<PlayerEnvironment>(259);
    for (int i = 1; i <= 4; i++) p.envioronmentList.Add(Env(i, i * 1000, i > 2));
    return p;
  }

  static PlayerDataSerializeable Empty() {
    var p = new PlayerDataSerializeable();
    p.PlayerGold = -1;
    p.PlayerCash = int.MaxValue;
    p.Rank = int.MinValue;
    p.BestTime = float.MaxValue;
    p.SensivityValue = float.Epsilon;
    return p;
  }

  // One truck listed twice in a row and once more later.
  static PlayerDataSerializeable Shared() {
    var p = Typical();
    var a = Car(1, 0, 1500, 2, 0.35f, 0.3f, 0.4f, 0.2f, false, false);
    var b = Car(2, 2500, 3000, 0, 0.45f, 0.4f, 0.45f, 0.3f, true, false);
    p.CarsList = new List<PlayerCar>();
    p.CarsList.Add(a);
    p.CarsList.Add(a);
    p.CarsList.Add(b);
    p.CarsList.Add(a);
    return p;
  }

  static PromoDataSerializeableScript Promo(int id, string link, bool clicked) {
    return new PromoDataSerializeableScript { Id = id, gameLink = link, isPromoClicked = clicked };
  }

  static PromoDataSrialized Unicode() {
    var p = new PromoDataSrialized();
    p.PromoListList.Add(Promo(1, "https://example.com/\u00fcber?q=\u65e5\u672c\u8a9e", false));
    p.PromoListList.Add(Promo(2, null, true));
    p.PromoListList.Add(Promo(3, "", false));
    p.PromoListList.Add(Promo(4, "truck \U0001F69A \"quoted\" back\\slash\ttab", true));
    p.PromoListList.Add(Promo(5, new string('l', 200), false));
    p.PromoListList.Add(Promo(6, new string('\u00e9', 9000), false));
    return p;
  }

  static PromoDataSrialized ThreeGames() {
    var p = new PromoDataSrialized();
    p.PromoListList.Add(Promo(1, "https://example.com/one", false));
    p.PromoListList.Add(Promo(2, "https://example.com/two", true));
    p.PromoListList.Add(Promo(3, "https://example.com/three", false));
    return p;
  }

  // Null entries inside the list: a run of two in the middle, and one at the end
  // that the formatter writes together with the free slots.
  static PromoDataSrialized WithNulls() {
    var p = new PromoDataSrialized();
    p.PromoListList.Add(Promo(1, "https://example.com/one", true));
    p.PromoListList.Add(null);
    p.PromoListList.Add(null);
    p.PromoListList.Add(Promo(4, "https://example.com/four", false));
    p.PromoListList.Add(null);
    return p;
  }

  static void Write(string dir, string name, object graph, FormatterTypeStyle style) {
    var formatter = new BinaryFormatter();
    formatter.TypeFormat = style;
    using (var stream = File.Create(Path.Combine(dir, name + ".Gd"))) formatter.Serialize(stream, graph);
  }

  static void WriteAll(string dir) {
    const FormatterTypeStyle typed = FormatterTypeStyle.TypesAlways;
    const FormatterTypeStyle untyped = FormatterTypeStyle.TypesWhenNeeded;
    Write(dir, "profile-typical", Typical(), typed);
    Write(dir, "profile-untyped", Typical(), untyped);
    Write(dir, "profile-capacity", LargeCapacity(), typed);
    Write(dir, "profile-empty", Empty(), typed);
    Write(dir, "profile-shared", Shared(), typed);
    Write(dir, "promo-unicode", Unicode(), typed);
    Write(dir, "promo-untyped", Unicode(), untyped);
    Write(dir, "promo-three", ThreeGames(), typed);
    Write(dir, "promo-empty", new PromoDataSrialized(), typed);
    Write(dir, "promo-nulls", WithNulls(), typed);
    Write(dir, "promo-nulls-untyped", WithNulls(), untyped);
  }

  // ---- reading back ----------------------------------------------------------

  static string Str(string s) {
    if (s == null) return "null";
    var b = new StringBuilder("\"");
    foreach (char c in s) {
      if (c == '"') b.Append("\\\"");
      else if (c == '\\') b.Append("\\\\");
      else if (c < 0x20) b.AppendFormat("\\u{0:x4}", (int)c);
      else b.Append(c);
    }
    return b.Append('"').ToString();
  }

  static string Num(float f) { return f.ToString("R", CultureInfo.InvariantCulture); }
  static string Num(int i) { return i.ToString(CultureInfo.InvariantCulture); }
  static string Num(bool b) { return b ? "true" : "false"; }

  static string Json(PlayerCar c) {
    return "{\"ID\":" + Num(c.ID) + ",\"UnlockPrice\":" + Num(c.UnlockPrice) + ",\"UpgradePrice\":" +
           Num(c.UpgradePrice) + ",\"UpgradeLevel\":" + Num(c.UpgradeLevel) + ",\"Speed\":" + Num(c.Speed) +
           ",\"Acceleration\":" + Num(c.Acceleration) + ",\"Control\":" + Num(c.Control) + ",\"N2O\":" +
           Num(c.N2O) + ",\"isLocked\":" + Num(c.isLocked) + ",\"isFullyUpgraded\":" + Num(c.isFullyUpgraded) + "}";
  }

  static string Json(PlayerEnvironment e) {
    return "{\"ID\":" + Num(e.ID) + ",\"UnlockPrice\":" + Num(e.UnlockPrice) + ",\"isLocked\":" + Num(e.isLocked) +
           "}";
  }

  static string Json<T>(List<T> list, Func<T, string> entry) {
    var parts = new List<string>();
    foreach (T t in list) parts.Add(t == null ? "null" : entry(t));
    return "[" + string.Join(",", parts) + "]";
  }

  static string Json(PlayerDataSerializeable p) {
    return "{\"PlayerGold\":" + Num(p.PlayerGold) + ",\"PlayerCash\":" + Num(p.PlayerCash) + ",\"Rank\":" +
           Num(p.Rank) + ",\"xpoints\":" + Num(p.xpoints) + ",\"CarsList\":" + Json(p.CarsList, Json) +
           ",\"envioronmentList\":" + Json(p.envioronmentList, Json) + ",\"CurrentSelectedVehicle\":" +
           Num(p.CurrentSelectedVehicle) + ",\"LastUnlockedVehicle\":" + Num(p.LastUnlockedVehicle) +
           ",\"CurrentMode\":" + Num(p.CurrentMode) + ",\"CurrentEnvironment\":" + Num(p.CurrentEnvironment) +
           ",\"SelectedControl\":" + Num(p.SelectedControl) + ",\"isSoundOn\":" + Num(p.isSoundOn) +
           ",\"isPromoClicked\":" + Num(p.isPromoClicked) + ",\"currentSelectMountainLevel\":" +
           Num(p.currentSelectMountainLevel) + ",\"currentSelectLevel\":" + Num(p.currentSelectLevel) +
           ",\"isRateUSDone\":" + Num(p.isRateUSDone) + ",\"LastUnlockedLevel\":" + Num(p.LastUnlockedLevel) +
           ",\"LastUnlockedMountainLevel\":" + Num(p.LastUnlockedMountainLevel) + ",\"BestTime\":" +
           Num(p.BestTime) + ",\"isNotFirstTime\":" + Num(p.isNotFirstTime) + ",\"SensivityValue\":" +
           Num(p.SensivityValue) + ",\"isHighQuality\":" + Num(p.isHighQuality) + "}";
  }

  static string Json(PromoDataSerializeableScript s) {
    return "{\"Id\":" + Num(s.Id) + ",\"gameLink\":" + Str(s.gameLink) + ",\"isPromoClicked\":" +
           Num(s.isPromoClicked) + "}";
  }

  static string Json(PromoDataSrialized p) { return "{\"PromoListList\":" + Json(p.PromoListList, Json) + "}"; }

  static void CheckAll(string dir) {
    var files = Directory.GetFiles(dir, "*.Gd");
    Array.Sort(files, StringComparer.Ordinal);
    var utf8 = new UTF8Encoding(false);
    foreach (string file in files) {
      try {
        object graph;
        using (var stream = File.OpenRead(file)) graph = new BinaryFormatter().Deserialize(stream);
        string json;
        if (graph is PlayerDataSerializeable) json = Json((PlayerDataSerializeable)graph);
        else if (graph is PromoDataSrialized) json = Json((PromoDataSrialized)graph);
        else throw new InvalidDataException("root is " + graph.GetType().FullName);
        using (var stream = File.Create(file + ".roundtrip")) new BinaryFormatter().Serialize(stream, graph);
        File.WriteAllText(file + ".json", json, utf8);
      } catch (Exception e) {
        File.WriteAllText(file + ".error", e.GetType().Name + ": " + e.Message, utf8);
      }
    }
  }

  public static int Main(string[] args) {
    if (args.Length == 2 && args[0] == "write") {
      WriteAll(args[1]);
      return 0;
    }
    if (args.Length == 2 && args[0] == "check") {
      CheckAll(args[1]);
      return 0;
    }
    Console.Error.WriteLine("usage: mono Oracle.exe write|check DIR");
    return 2;
  }
}
