'use strict';
// npm's install step: builds the C interface's library with CMake from the
// chatmind sources around this package, in a build directory that later
// installs reuse (so that it is built only when it is not built yet), and
// puts it and the bundled mind into native/. CHATMIND_BUILD_DIR names
// another build directory, such as an existing build of chatmind.
//
// npm installs a folder as a link to it; it leaves out the folder's own
// dependencies when the folder lies outside the project that installs it,
// and then this step installs them into the folder.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const PACKAGE = path.resolve(__dirname, '..');
const SOURCE = path.resolve(PACKAGE, '..');
const NATIVE = path.join(PACKAGE, 'native');
const LIBRARY_NAMES = { win32: 'chatmind_c.dll', darwin: 'libchatmind_c.dylib' };
const LIBRARY = LIBRARY_NAMES[process.platform] || 'libchatmind_c.so';
// Set while this step installs the dependencies, whose npm runs it again.
const DEPENDENCIES_ONLY = 'CHATMIND_NODE_DEPENDENCIES_ONLY';

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { stdio: 'inherit', ...options });
  if (result.error) throw result.error;
  if (result.status !== 0) {
    throw new Error(`chatmind: ${command} ${args.join(' ')} failed (${result.status})`);
  }
}

function checkSources() {
  const lists = path.join(SOURCE, 'CMakeLists.txt');
  if (!fs.existsSync(lists) || !/project\(chatmind /.test(fs.readFileSync(lists, 'utf8'))) {
    throw new Error(
      `chatmind: ${SOURCE} holds no chatmind sources; install the package from a chatmind ` +
        "checkout with 'npm install ./node'",
    );
  }
}

function buildLibrary() {
  const build = path.resolve(process.env.CHATMIND_BUILD_DIR || path.join(NATIVE, 'cmake'));
  if (!fs.existsSync(path.join(build, 'CMakeCache.txt'))) {
    const configure = ['-S', SOURCE, '-B', build, '-DCMAKE_BUILD_TYPE=Release',
      '-DBUILD_TESTING=OFF', '-DCHATMIND_BUILD_TOOLS=OFF'];
    if (spawnSync('ninja', ['--version']).status === 0) configure.push('-G', 'Ninja');
    run('cmake', configure);
  }
  run('cmake', ['--build', build, '--target', 'chatmind_c']);
  fs.mkdirSync(NATIVE, { recursive: true });
  fs.copyFileSync(path.join(build, LIBRARY), path.join(NATIVE, LIBRARY));
  fs.copyFileSync(path.join(SOURCE, 'data', 'default.mind'), path.join(NATIVE, 'default.mind'));
}

function installDependencies() {
  try {
    require.resolve('koffi', { paths: [PACKAGE] });
    return;
  } catch {
    // npm linked the package without its dependencies.
  }
  const npm = process.env.npm_execpath;
  const args = ['install', '--omit=dev', '--no-save', '--no-package-lock', '--no-audit', '--no-fund'];
  run(npm ? process.execPath : 'npm', npm ? [npm, ...args] : args, {
    cwd: PACKAGE,
    env: { ...process.env, [DEPENDENCIES_ONLY]: '1' },
  });
}

if (!process.env[DEPENDENCIES_ONLY]) {
  try {
    checkSources();
    buildLibrary();
    installDependencies();
  } catch (error) {
    console.error(error.message);
    process.exitCode = 1;
  }
}
