'use strict';
/**
 * chatmind: a conversational reply engine that answers from a mind, a file
 * of phrase pairs and rules in Russian, and learns as it talks.
 *
 *     const { Mind, BUNDLED_MIND } = require('chatmind');
 *     const conversation = new Mind(BUNDLED_MIND).conversation();
 *     console.log(conversation.reply('Привет!'));
 */
const { BUNDLED_MIND } = require('./lib/native');
const { ChatmindError } = require('./lib/errors');
const { Mind, Conversation } = require('./lib/mind');

module.exports = { Mind, Conversation, ChatmindError, BUNDLED_MIND };
