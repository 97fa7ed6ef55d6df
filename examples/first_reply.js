const { Mind, BUNDLED_MIND } = require('chatmind');
const conversation = new Mind(BUNDLED_MIND).conversation();
console.log(conversation.reply('Привет!'));
