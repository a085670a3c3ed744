// Debian's chromium through playwright-core, as the browser tests and the page's benchmark start it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

// CHROMIUM, or chromium on PATH; Playwright never downloads a browser here.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium not found: install it or set CHROMIUM');
}

// Headless, reaching for nothing by itself, in a new empty profile; Playwright adds --no-sandbox.
const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'];

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sqlxdeps-page-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, args: flags, viewport: { width: 1400, height: 900 },
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}
