// The browser's half of the touch latency measure (bench/phone_touch_latency.cpp): one
// phone page in headless Chromium, its decide button touched down and up COUNT times,
// each touch a random 0 to 50 ms after the game's buzz for the one before came back. For each it prints
//   touch I SENT_MS BUZZ_MS
// SENT_MS the wall clock (ms since the epoch) right before the touch is dispatched,
// BUZZ_MS when the game's answer reached the page's socket, as the browser tells it.
// Usage: node touch_latency.mjs URL COUNT
import puppeteer from "puppeteer-core";

const [url, countText] = process.argv.slice(2);
const count = Number(countText);
if (!url || !(count > 0)) {
  console.error("usage: node touch_latency.mjs URL COUNT");
  process.exit(2);
}
const now = () => performance.timeOrigin + performance.now();

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-default-apps"],
});
let status = 0;
try {
  const page = await browser.newPage();
  await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
                       userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile" });
  // A buzz is one frame of two bytes, 0x82 first, from the game.
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  let waiting = null;
  cdp.on("Network.webSocketFrameReceived", e => {
    const bytes = Buffer.from(e.response.payloadData, "base64");
    if (e.response.opcode !== 2 || bytes.length !== 2 || bytes[0] !== 0x82) return;
    if (waiting) waiting(now());
  });
  await page.goto(url, { waitUntil: "load", timeout: 15000 });
  await page.waitForFunction(() => document.getElementById("seat").textContent === "1P", { timeout: 15000, polling: 20 });
  const box = await (await page.$("#decide")).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  let touch = null;
  for (let i = 0; i < count; ++i) {
    // A finger comes at no particular moment: not in step with the browser's frames or
    // the game's passes, as touches right after each buzz would be.
    await new Promise(done => setTimeout(done, Math.random() * 50));
    const answered = new Promise((done, failed) => {
      waiting = done;
      setTimeout(() => failed(new Error(`no buzz for touch ${i} within 5 s`)), 5000);
    });
    const sent = now();
    if (touch) {
      await touch.end();
      touch = null;
    } else {
      touch = await page.touchscreen.touchStart(x, y);
    }
    const heard = await answered;
    console.log(`touch ${i} ${sent.toFixed(3)} ${heard.toFixed(3)}`);
  }
  if (touch) await touch.end();
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
