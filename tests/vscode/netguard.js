// Loaded into every Node process of code-server (NODE_OPTIONS): notes each connection it opens to a host other than
// this machine's loopback, so that the test sees what code-server itself asks for.
'use strict';
const fs = require('fs');
const net = require('net');
const log = process.env.KESTRAVA_NET_LOG;

const local = (host) => !host || /^(localhost|127(\.\d+){3}|::1|::ffff:127(\.\d+){3})$/i.test(host);

function note(what) {
    try {
        fs.appendFileSync(log, `${process.pid} ${what}\n`);
    } catch {
        // The log's folder is gone once the test has ended.
    }
}

// Which processes carry the guard, for the test to name.
try {
    fs.appendFileSync(`${log}.guarded`, `${process.pid} ${process.argv.slice(1, 3).join(' ')}\n`);
} catch {
    // As above.
}

const connect = net.Socket.prototype.connect;
net.Socket.prototype.connect = function (...args) {
    const first = args[0];
    const options = Array.isArray(first) ? first[0] : first;
    if (options && typeof options === 'object') {
        if (!options.path && !local(options.host))
            note(`connect ${options.host}:${options.port}`);
    } else if (typeof first === 'number' || (typeof first === 'string' && /^\d+$/.test(first))) {
        if (!local(typeof args[1] === 'string' ? args[1] : undefined))
            note(`connect ${args[1]}:${first}`);
    }
    return connect.apply(this, args);
};

const dns = require('dns');
for (const name of ['lookup', 'resolve', 'resolve4', 'resolve6']) {
    const original = dns[name];
    dns[name] = function (host, ...rest) {
        if (!local(host))
            note(`dns ${name} ${host}`);
        return original.call(this, host, ...rest);
    };
}
