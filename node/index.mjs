// chatmind for ES modules: the CommonJS package's exports.
import chatmind from './index.js';

export const { Mind, Conversation, ChatmindError, BUNDLED_MIND } = chatmind;
export default chatmind;
