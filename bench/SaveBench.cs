// The runtime's binary formatter on a saved file, for comparison with the game's
// own reader and writer (bench/save_bench.sh runs both on the same file):
//
//   mono SaveBench.exe FILE [SECONDS]
//
// Deserialises the file from memory in a loop, then serialises the result in a
// loop, each for about SECONDS (default 2), and prints microseconds per operation.
using System;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

public static class SaveBench {
  static double Measure(double seconds, Action op) {
    for (int i = 0; i < 200; i++) op();  // warm up the JIT and caches
    var watch = Stopwatch.StartNew();
    long n = 0;
    while (watch.Elapsed.TotalSeconds < seconds) {
      for (int i = 0; i < 100; i++) op();
      n += 100;
    }
    return watch.Elapsed.TotalMilliseconds * 1000.0 / n;
  }

  public static int Main(string[] args) {
    if (args.Length < 1) {
      Console.Error.WriteLine("usage: mono SaveBench.exe FILE [SECONDS]");
      return 2;
    }
    double seconds = args.Length > 1 ? double.Parse(args[1], CultureInfo.InvariantCulture) : 2.0;
    byte[] bytes = File.ReadAllBytes(args[0]);
    var formatter = new BinaryFormatter();
    object graph = formatter.Deserialize(new MemoryStream(bytes));
    double read = Measure(seconds, () => formatter.Deserialize(new MemoryStream(bytes, false)));
    var output = new MemoryStream(bytes.Length * 2);
    double write = Measure(seconds, () => {
      output.SetLength(0);
      formatter.Serialize(output, graph);
    });
    Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "mono read  {0:F2} us/op", read));
    Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "mono write {0:F2} us/op", write));
    return 0;
  }
}
