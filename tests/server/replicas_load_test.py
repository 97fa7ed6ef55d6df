"""Two replicas of one mind under a short, bounded load: clients talk in
many conversations, each line to either replica, while an admin asks for
group saves and reads health and metrics. Every answer is well-formed,
the replicas' saved files are alike, and each replica stops on SIGTERM with
status 0. Built with ThreadSanitizer, that status also says that no race
was found among a replica's threads: requests', the follower's and the
ticks'."""

import random
import threading
import unittest

from server_support import SOURCE_MIND, ReplicaTest, reply_problem, scaled

THREADS = 4
REQUESTS = scaled(300)  # per thread
CONVERSATIONS = 6  # per thread
LINES = ["Привет!", "Как дела?", "Кто ты?", "Что ты любишь?", "Расскажи о себе.",
         "Какая сегодня погода.", "Ты не знаешь?", "Да.", "Нет!", "Почему", "Ну и ладно.",
         "Мне скучно, давай поговорим о музыке и книгах."]


class ReplicaLoadTest(ReplicaTest):
    def test_replicas_under_load(self):
        self.start_redis()
        self.original = SOURCE_MIND
        replicas = [self.start_replica(name, "--threads", 4) for name in ("a", "b")]
        problems = []
        talked = threading.Event()

        def talk(number):
            rng = random.Random(number)
            clients = [replica.client() for replica in replicas]
            try:
                ids = [clients[i % 2].create() for i in range(CONVERSATIONS)]
                for request in range(REQUESTS):
                    conversation = ids[request % CONVERSATIONS]
                    response = clients[rng.randrange(2)].say(conversation, rng.choice(LINES))
                    problem = reply_problem(response)
                    if problem:
                        problems.append((conversation, problem))
            except Exception as error:  # noqa: BLE001  (reported below)
                problems.append(("exception", repr(error)))
            finally:
                for client in clients:
                    client.close()

        def administer():
            clients = [replica.client() for replica in replicas]
            try:
                saves = 0
                while not talked.wait(0.2):
                    client = clients[saves % 2]
                    saves += 1
                    for method, path, headers, status in [
                            ("POST", "/v1/mind/save", self.AUTH, 200),
                            ("GET", "/healthz", {}, 200), ("GET", "/metrics", {}, 200)]:
                        response = client.request(method, path, headers=headers)
                        if response.status != status:
                            problems.append((path, response))
            except Exception as error:  # noqa: BLE001  (reported below)
                problems.append(("exception", repr(error)))
            finally:
                for client in clients:
                    client.close()

        talkers = [threading.Thread(target=talk, args=(number,)) for number in range(THREADS)]
        admin = threading.Thread(target=administer)
        for thread in [*talkers, admin]:
            thread.start()
        for thread in talkers:
            thread.join()
        talked.set()
        admin.join()
        self.assertEqual(problems, [])
        self.group_save(replicas[0], replicas)
        for replica in replicas:
            self.stop(replica)


if __name__ == "__main__":
    unittest.main()
