// A plugin for the simulator's tests, started by the simulator as the host starts a plugin (with
// -port, -pluginUUID, -registerEvent and -info): it writes what it gets into received.jsonl in
// its folder (first its registration info, then every frame the host sends it, one JSON a line)
// and answers as script.json in its folder says: {"appear": {ACTION: [commands]}, "on":
// {EVENT: [commands]}}, each command a frame in which "CONTEXT" stands for the context of the
// event it answers. Needs Node's WebSocket (--experimental-websocket on Node 20).
import fs from 'node:fs';

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i]] = process.argv[i + 1];
const script = JSON.parse(fs.readFileSync('script.json', 'utf8'));
const record = (entry) => fs.appendFileSync('received.jsonl', `${JSON.stringify(entry)}\n`);
record({ info: JSON.parse(args['-info']), uuid: args['-pluginUUID'] });

const socket = new WebSocket(`ws://127.0.0.1:${args['-port']}`);
const answer = (commands, context) => {
  for (const command of commands ?? []) {
    socket.send(JSON.stringify(command).replaceAll('"CONTEXT"', JSON.stringify(context)));
  }
};
socket.addEventListener('open', () => {
  socket.send(JSON.stringify({ event: args['-registerEvent'], uuid: args['-pluginUUID'] }));
});
socket.addEventListener('message', ({ data }) => {
  const frame = JSON.parse(data);
  record(frame);
  if (frame.event === 'willAppear') answer(script.appear?.[frame.action], frame.context);
  answer(script.on?.[frame.event], frame.context);
});
socket.addEventListener('close', () => process.exit(0));
