/*
 * Makes serial queues whose shared_ptr deleter picks the thread the queue is deleted on.
 */
#include "WQSerialQueues.h"

std::shared_ptr<dispatch::SerialQueue> wq_makeSerialQueue(const QString& label) {
    return std::shared_ptr<dispatch::SerialQueue>(new dispatch::SerialQueue(label),
                                                  [](dispatch::SerialQueue* queue) {
                                                      // Deleting joins the queue, and an item that joined
                                                      // its own queue would wait for itself without end.
                                                      if (queue->isCurrent()) {
                                                          dispatch::globalAsync([queue] { delete queue; });
                                                      } else {
                                                          delete queue;
                                                      }
                                                  });
}
