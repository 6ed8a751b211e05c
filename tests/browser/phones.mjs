// Four phones, then a fifth, play the real game through its pad page in headless
// Chromium, with real touch events: they take pads 1 to 4, start a match from the title
// with their own decide, join seats 1 to 4 and move their leaders; one reloads its page
// and keeps its seat; the fifth waits until one leaves. Every wait is for what the game
// recorded or what a page shows, bounded in time.
// Usage: node phones.mjs URL RECORDING WORK_DIR GAME_WINDOW (its X window id, on $DISPLAY)
// With KOLBRIN_SHOTS set, the seated page's pictures in both orientations go there.
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, readFileSync } from "node:fs";
import puppeteer from "puppeteer-core";

const [url, recording, work, gameWindow] = process.argv.slice(2);
if (!gameWindow) {
  console.error("usage: node phones.mjs URL RECORDING WORK_DIR GAME_WINDOW");
  process.exit(2);
}

const Portrait = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: false };
const Landscape = { ...Portrait, width: 844, height: 390, isLandscape: true };
const Phone = { viewport: Portrait, userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile" };
const Decide = 0x20, Cancel = 0x40, Down = 0x1, Left = 0x2, Right = 0x4, Up = 0x8;
const Seats = ["1P", "2P", "3P", "4P"];

let failed = false;
const refused = [];
function fail(why) {
  failed = true;
  throw new Error(why);
}
const started = Date.now();
function step(what) {
  console.log(`${((Date.now() - started) / 1000).toFixed(1)} s, pass ${lastPass(read())}: ${what}`);
}

// The recording as the game has written it so far (it writes every 60 passes), in
// changes of the pads' state words: [{pass, pads}].
function read() {
  for (const file of [recording, recording + ".part"]) {
    let text;
    try {
      text = readFileSync(file, "utf8");
    } catch {
      continue;
    }
    const changes = [], hashes = [];
    let pass = 0, pads = [0, 0, 0, 0];
    for (const line of text.split("\n")) {
      const h = /^h (\d+) /.exec(line);
      if (h) hashes.push(Number(h[1]));
      const m = /^(\d+)((?: \S+)*)$/.exec(line);
      if (!m) continue;
      pass += Number(m[1]);
      pads = [...pads];
      for (const f of m[2].trim().split(" ")) {
        const p = /^([0-3]):([0-9a-f]+)$/.exec(f);
        if (p) pads[Number(p[1])] = parseInt(p[2], 16);
      }
      changes.push({ pass, pads });
    }
    return { changes, hashes };
  }
  return { changes: [], hashes: [] };
}
const lastPass = r => (r.hashes.length ? r.hashes[r.hashes.length - 1] : 0);

// Waits at most `seconds` for `test` of the recording to hold; returns what it returned.
async function until(what, seconds, test) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const r = read(), got = test(r);
    if (got) return got;
    if (Date.now() > end) fail(`no ${what} within ${seconds} s (recorded to pass ${lastPass(r)})`);
    await new Promise(done => setTimeout(done, 50));
  }
}
// Waits for the game to play `passes` more than it has recorded so far.
async function playOn(passes) {
  const from = lastPass(read());
  await until(`pass ${from + passes}`, 60, r => lastPass(r) >= from + passes);
}
// How many times pad `pad` went to holding every bit of `bits`.
function presses(r, pad, bits) {
  let n = 0, was = false;
  for (const c of r.changes) {
    const now = (c.pads[pad] & bits) === bits;
    if (now && !was) ++n;
    was = now;
  }
  return n;
}
// Whether the game last saw pad `pad` holding none of `bits`, once it has held them.
function released(r, pad, bits) {
  const last = r.changes[r.changes.length - 1];
  return presses(r, pad, bits) > 0 && last && (last.pads[pad] & bits) === 0;
}

async function centre(page, selector, dx = 0, dy = 0) {
  const box = await (await page.$(selector)).boundingBox();
  return { x: box.x + box.width * (0.5 + dx), y: box.y + box.height * (0.5 + dy) };
}
// Fingers down on each phone's target at once, held until the game has recorded every
// one of them down, then held `passes` more, then up until it has recorded them up.
async function hold(targets, passes = 0) {
  const before = read();
  const handles = [];
  for (const t of targets) {
    const at = await centre(t.phone.page, t.selector, t.dx, t.dy);
    handles.push(await t.phone.page.touchscreen.touchStart(at.x, at.y));
  }
  await until(`${targets.map(t => t.what).join(", ")} recorded`, 20, r =>
    targets.every(t => presses(r, t.phone.pad, t.bits) > presses(before, t.phone.pad, t.bits)));
  if (passes) await playOn(passes);
  for (const h of handles) await h.end();
  await until(`${targets.map(t => t.what).join(", ")} let go`, 20, r =>
    targets.every(t => released(r, t.phone.pad, t.bits)));
}
const button = (phone, name, bits) => ({ phone, selector: "#" + name, bits, what: `${phone.name} ${name}` });
const stick = (phone, dx, dy, bits) => ({ phone, selector: "#stick", dx, dy, bits, what: `${phone.name} stick` });

const seatText = page => page.$eval("#seat", e => e.textContent);
const statusText = page => page.$eval("#status", e => e.textContent);
async function seated(phone, text) {
  await phone.page.waitForFunction(t => document.getElementById("seat").textContent === t,
                                   { timeout: 30000, polling: 50 }, text)
      .catch(async () => fail(`${phone.name} shows "${await seatText(phone.page)}", not ${text}`));
}

// A phone of its own: a browser context each, so each page keeps its own secret.
async function openPhone(browser, name) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", e => console.error(`${name}: ${e.message}`));
  page.on("console", m => {
    if (m.type() !== "error") return;
    console.error(`${name}: ${m.text()}`);
    // The page must run whole under the game's Content-Security-Policy.
    if (/Content Security Policy/i.test(m.text())) refused.push(`${name}: ${m.text()}`);
  });
  await page.emulate(Phone);
  await page.goto(url, { waitUntil: "load", timeout: 15000 });
  return { name, context, page, pad: -1 };
}

// The page in one orientation: every control inside the screen and thumb-sized, the
// seat big; its picture into the work folder.
async function look(page, viewport, name) {
  await page.setViewport(viewport);
  const sizes = await page.evaluate(() => {
    const box = id => document.getElementById(id).getBoundingClientRect().toJSON();
    return { stick: box("stick"), seat: box("seat"), decide: box("decide"), cancel: box("cancel"), map: box("map"),
             recall: box("recall"), width: innerWidth, height: innerHeight,
             seatFont: parseFloat(getComputedStyle(document.getElementById("seat")).fontSize) };
  });
  for (const [id, b] of Object.entries(sizes)) {
    if (typeof b !== "object") continue;
    if (b.left < 0 || b.top < 0 || b.right > sizes.width + 0.5 || b.bottom > sizes.height + 0.5)
      fail(`${name}: #${id} is cut off: ${JSON.stringify(b)} in ${sizes.width}x${sizes.height}`);
    if (id !== "seat" && Math.min(b.width, b.height) < 56)
      fail(`${name}: #${id} is ${b.width}x${b.height}, less than a thumb`);
  }
  if (sizes.seatFont < 48) fail(`${name}: the seat number is ${sizes.seatFont}px`);
  const file = `${work}/${name}.png`;
  await page.screenshot({ path: file });
  if (process.env.KOLBRIN_SHOTS) copyFileSync(file, `${process.env.KOLBRIN_SHOTS}/${name}.png`);
  console.log(`${name}: ${viewport.width}x${viewport.height}, controls inside and thumb-sized`);
}

// A picture of the game's window.
function gameShot(name) {
  execFileSync("import", ["-window", gameWindow, `${work}/${name}.png`]);
  if (process.env.KOLBRIN_SHOTS) copyFileSync(`${work}/${name}.png`, `${process.env.KOLBRIN_SHOTS}/${name}.png`);
}

// The part of each seat's view (1P top left, 2P top right, 3P and 4P below) that differs
// between two pictures of the game: a view follows its leader, so a leader that walks
// shifts the whole map under it.
function viewsChanged(a, b) {
  return [[0, 0], [320, 0], [0, 240], [320, 240]].map(([x, y]) => {
    const part = name => `${work}/${name}.png[320x240+${x}+${y}]`;
    const r = spawnSync("compare", ["-metric", "AE", "-fuzz", "10%", part(a), part(b), "null:"], { encoding: "utf8" });
    const differ = Number.parseFloat(r.stderr);
    if (r.status > 1 || !Number.isFinite(differ)) fail(`compare ${a} ${b}: ${r.stderr}`);
    return differ / (320 * 240);
  });
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  // Root in a test's namespace: no sandbox of Chromium's own; nothing of its services.
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-default-apps"],
});
try {
  const phones = [];
  for (let i = 0; i < 4; ++i) {
    const phone = await openPhone(browser, `phone ${i + 1}`);
    await seated(phone, Seats[i]);
    phone.pad = i;
    phones.push(phone);
    step(`${phone.name} shows ${Seats[i]}`);
  }

  await look(phones[2].page, Portrait, "phone-pad-portrait");
  await look(phones[2].page, Landscape, "phone-pad-landscape");
  await phones[2].page.setViewport(Portrait);

  // The title takes decide once its first 100 passes are shown; the menu's first entry
  // starts a game; the wipe to the entry screen takes its passes.
  await until("the title's opening", 60, r => lastPass(r) >= 120);
  await hold([button(phones[0], "decide", Decide)]);
  step("the menu");
  await hold([button(phones[0], "decide", Decide)]);
  await playOn(90);
  step("the entry screen");
  await hold(phones.map(p => button(p, "decide", Decide)));
  // 4P thinks better of it, and again.
  await hold([button(phones[3], "cancel", Cancel)]);
  await hold([button(phones[3], "decide", Decide)]);
  gameShot("entry");
  step("four seats taken");
  await hold([button(phones[0], "decide", Decide)]);
  await playOn(300);  // the countdown
  gameShot("match-start");
  await playOn(60);
  gameShot("match-still");
  step("the match");

  // Every leader walks: right and down, left and up.
  await hold(phones.map(p => stick(p, 0.4, 0, Right)), 60);
  await hold(phones.map(p => stick(p, 0, 0.4, Down)), 60);
  gameShot("match-moved");
  const still = viewsChanged("match-start", "match-still"), moved = viewsChanged("match-still", "match-moved");
  console.log(`views changed standing: ${still.map(f => f.toFixed(3))}; walking: ${moved.map(f => f.toFixed(3))}`);
  for (let seat = 0; seat < 4; ++seat)
    if (!(still[seat] < 0.05 && moved[seat] > 0.1)) fail(`${Seats[seat]}'s view did not follow its leader`);
  step("leaders moved right and down");

  // Phone 2 reloads: it comes back with its secret to its own seat.
  await phones[1].page.reload({ waitUntil: "load", timeout: 15000 });
  await seated(phones[1], "2P");
  await hold([stick(phones[1], -0.4, 0, Left)], 30);
  step("phone 2 reloaded and plays on as 2P");

  // A fifth waits while four are there, and takes the slot of the one that leaves.
  const fifth = await openPhone(browser, "phone 5");
  await fifth.page.waitForFunction(() => document.getElementById("status").textContent.includes("waiting"),
                                   { timeout: 15000, polling: 50 })
      .catch(async () => fail(`phone 5 shows "${await seatText(fifth.page)}" "${await statusText(fifth.page)}"`));
  const waits = `${await seatText(fifth.page)} ${await statusText(fifth.page)}`;
  await fifth.page.screenshot({ path: `${work}/phone-pad-waiting.png` });
  if (process.env.KOLBRIN_SHOTS) copyFileSync(`${work}/phone-pad-waiting.png`, `${process.env.KOLBRIN_SHOTS}/phone-pad-waiting.png`);
  step(`phone 5 waits: "${waits}"`);
  await phones[3].context.close();
  await seated(fifth, "4P");
  fifth.pad = 3;
  await hold([stick(fifth, 0, -0.4, Up)], 30);
  step("phone 4 left; phone 5 took 4P and plays");
  gameShot("match-end");
  if (refused.length) fail(`the page broke its Content-Security-Policy: ${refused[0]}`);
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  failed = true;
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
