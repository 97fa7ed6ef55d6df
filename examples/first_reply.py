import chatmind
conversation = chatmind.Mind(chatmind.BUNDLED_MIND).conversation()
print(conversation.reply("Привет!"))
