// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for Google's api.js with its "gapi.iframes" module, which both the
// Firebase Auth SDK and the Auth emulator's helper frame load from Google's
// servers, out of reach here. It carries their calls between a page and its
// frame over postMessage: register(name, handler) answers calls by name,
// send(name, data, callback) hands the callback the list of answers. Calls
// that arrive before their handler is registered wait for it.
(function () {
    "use strict";
    var channel = "tallyra-gapi-iframes-stand-in";
    var ports = [];
    var answers = {};
    var nextId = 0;

    function Port(peer) {
        this.peer = peer;
        this.handlers = {};
        this.waiting = {};
        this.helloed = false;
        this.onHello = [];
        ports.push(this);
    }
    Port.prototype.register = function (name, handler) {
        this.handlers[name] = handler;
        var waiting = this.waiting[name] || [];
        delete this.waiting[name];
        waiting.forEach(this.answer.bind(this));
    };
    Port.prototype.send = function (name, data, callback) {
        var id = "c" + ++nextId;
        var peer = this.peer;
        return new Promise(function (resolve) {
            answers[id] = function (responses) {
                // The SDK's webStorageSupport callback throws once it has
                // answered; keep that inside the call instead of the page.
                try {
                    if (callback) callback(responses);
                } catch (error) {
                    console.debug("gapi stand-in: a callback threw", error);
                }
                resolve(responses);
            };
            peer.postMessage({ channel: channel, kind: "call", id: id, name: name, data: data }, "*");
        });
    };
    Port.prototype.answer = function (call) {
        var peer = this.peer;
        Promise.resolve(this.handlers[call.name](call.data)).then(function (result) {
            peer.postMessage({ channel: channel, kind: "answer", id: call.id, responses: [result] }, "*");
        });
    };
    Port.prototype.restyle = function () {
        return Promise.resolve();
    };
    Port.prototype.ping = function (callback) {
        var port = this;
        return new Promise(function (resolve) {
            var done = function () {
                if (callback) callback();
                resolve();
            };
            if (port.helloed) done();
            else port.onHello.push(done);
        });
    };

    function portOf(source) {
        for (var i = 0; i < ports.length; i++) if (ports[i].peer === source) return ports[i];
        return null;
    }

    window.addEventListener("message", function (event) {
        var message = event.data;
        if (!message || message.channel !== channel) return;
        var port = portOf(event.source);
        if (!port) return;
        if (message.kind === "hello") {
            port.helloed = true;
            port.onHello.splice(0).forEach(function (done) {
                done();
            });
        } else if (message.kind === "call") {
            if (port.handlers[message.name]) port.answer(message);
            else (port.waiting[message.name] = port.waiting[message.name] || []).push(message);
        } else if (message.kind === "answer" && answers[message.id]) {
            var answer = answers[message.id];
            delete answers[message.id];
            answer(message.responses);
        }
    });

    var context = {
        open: function (options, onOpen) {
            var frame = document.createElement("iframe");
            var attributes = options.attributes || {};
            Object.keys(attributes.style || {}).forEach(function (key) {
                frame.style[key] = attributes.style[key];
            });
            if (attributes["aria-hidden"]) frame.setAttribute("aria-hidden", attributes["aria-hidden"]);
            if (attributes.tabindex) frame.setAttribute("tabindex", attributes.tabindex);
            frame.src = options.url;
            (options.where || document.body).appendChild(frame);
            var port = new Port(frame.contentWindow);
            return Promise.resolve(onOpen ? onOpen(port) : port);
        },
        getParentIframe: function () {
            var port = portOf(window.parent) || new Port(window.parent);
            window.parent.postMessage({ channel: channel, kind: "hello" }, "*");
            return port;
        },
    };

    window.gapi = window.gapi || {};
    window.gapi.iframes = {
        Iframe: function () {},
        CROSS_ORIGIN_IFRAMES_FILTER: function () {
            return true;
        },
        getContext: function () {
            return context;
        },
    };
    window.gapi.load = function (name, options) {
        setTimeout(function () {
            (typeof options === "function" ? options : options.callback)();
        }, 0);
    };

    var script = document.currentScript;
    var onload = script && new URL(script.src).searchParams.get("onload");
    setTimeout(function () {
        if (onload && typeof window[onload] === "function") window[onload]();
        else if (typeof window.gapi_onload === "function") window.gapi_onload();
    }, 0);
})();
