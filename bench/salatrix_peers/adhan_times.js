// Reads [{lat, lon, date: "YYYY-MM-DD"}...] on stdin; prints, per line, the six times of the day
// in seconds since midnight GMT, computed by the adhan package with Salatrix's parameters: a 15
// or 18 degree twilight angle, the shadow factor 1, no adjustments, no rounding.
// With --speed N it instead times N passes over the input and prints city-days per second, by
// the clock and per CPU second.
const adhan = require("adhan");
const input = JSON.parse(require("fs").readFileSync(0, "utf8"));
const angle = Number(process.env.ANGLE || 15);

function params() {
  const p = adhan.CalculationMethod.Other();
  p.fajrAngle = angle;
  p.ishaAngle = angle;
  p.madhab = adhan.Madhab.Shafi;
  p.rounding = adhan.Rounding.None;
  p.highLatitudeRule = adhan.HighLatitudeRule.MiddleOfTheNight;
  return p;
}
const p = params();
function day(c) {
  const [y, m, d] = c.date.split("-").map(Number);
  const date = new Date(Date.UTC(y, m - 1, d, 12));
  return new adhan.PrayerTimes(new adhan.Coordinates(c.lat, c.lon), date, p);
}

const speed = process.argv.indexOf("--speed");
if (speed >= 0) {
  const passes = Number(process.argv[speed + 1] || 1);
  // A first pass lets the compiler warm up; the others are timed, by the clock and by the CPU
  // time spent (which a busy machine disturbs less).
  let sink = 0;
  for (const c of input) sink += day(c).isha.getTime() & 1;
  const t0 = process.hrtime.bigint();
  const cpu0 = process.cpuUsage();
  for (let i = 0; i < passes; i++) for (const c of input) sink += day(c).isha.getTime() & 1;
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  const cpu = process.cpuUsage(cpu0);
  const cpuSeconds = (cpu.user + cpu.system) / 1e6;
  console.log(JSON.stringify({ cityDaysPerSecond: (passes * input.length) / seconds,
                               cityDaysPerCpuSecond: (passes * input.length) / cpuSeconds, sink }));
} else {
  for (const c of input) {
    const t = day(c);
    const [y, m, d] = c.date.split("-").map(Number);
    const midnight = Date.UTC(y, m - 1, d);
    const s = (x) => (x.getTime() - midnight) / 1000;
    console.log([t.fajr, t.sunrise, t.dhuhr, t.asr, t.maghrib, t.isha].map(s).join(" "));
  }
}
