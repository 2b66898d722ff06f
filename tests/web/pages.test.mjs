// The website's page shells, theme style sheet and logo in a real browser.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Site } from './site_fixture.mjs';

const site = new Site();
before(async () => site.start({ language: 'ar', settings: { web_theme: 'ocean_blue' } }));
after(async () => site.close());

test('the chat shell loads under the security policy without errors', async () => {
  const page = await site.page();
  const res = await page.goto(site.url + '/');
  assert.equal(res.status(), 200);
  assert.equal(res.headers()['server'], 'QELWeb');
  await page.waitForFunction(() => document.getElementById('app')?.dataset.ready === '1');
  assert.deepEqual(page.errors, []);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  // The Arabic interface gives a right-to-left page.
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  await page.close();
});

test('an inline script is blocked by the security policy', async () => {
  const page = await site.page();
  await page.goto(site.url + '/');
  await page.evaluate(() => {
    const s = document.createElement('script');
    s.textContent = 'window.__inline = 1';
    document.head.appendChild(s);
  });
  await page.waitForFunction(() => window.__violations.length > 0);
  assert.equal(await page.evaluate(() => window.__inline), undefined);
  const v = await page.evaluate(() => window.__violations);
  assert.ok(v.some((x) => x.startsWith('script-src')), v.join('; '));
  await page.close();
});

test('the theme style sheet reaches the page', async () => {
  const page = await site.page();
  await page.goto(site.url + '/');
  const seen = await page.evaluate(() => {
    const st = getComputedStyle(document.documentElement);
    return {
      bg1: st.getPropertyValue('--bg1').trim(),
      scheme: st.colorScheme,
      accent: st.getPropertyValue('--accent-text').trim(),
      body: getComputedStyle(document.body).backgroundColor,
    };
  });
  assert.deepEqual(seen, {
    bg1: '#eef2f7',
    scheme: 'light',
    accent: '#ffffff',
    body: 'rgb(238, 242, 247)',
  });
  await page.close();
});

test('the generated logo renders', async () => {
  const page = await site.page();
  await page.goto(site.url + '/');
  const size = await page.evaluate(async () => {
    const img = new Image();
    img.src = '/logo.svg';
    await img.decode();
    const c = document.createElement('canvas');
    c.width = c.height = 64;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0, 64, 64);
    const px = g.getImageData(32, 8, 1, 1).data;
    return { w: img.naturalWidth, h: img.naturalHeight, px: Array.from(px) };
  });
  assert.ok(size.w > 0 && size.w === size.h, `${size.w}x${size.h}`);
  assert.equal(size.px[3], 255); // painted, not transparent
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the admin panel's assets load under the same policy", async () => {
  const page = await site.page();
  await page.goto(site.url + '/');
  const got = await page.evaluate(async () => {
    const out = [];
    for (const p of ['/static/admin.css', '/static/admin.js']) {
      const r = await fetch(p);
      out.push([p, r.status, r.headers.get('content-security-policy') !== null]);
    }
    return out;
  });
  assert.deepEqual(got, [
    ['/static/admin.css', 200, true],
    ['/static/admin.js', 200, true],
  ]);
  await page.close();
});
