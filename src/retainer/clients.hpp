#pragma once
// The store's operations on clients: saving (with a new client's id) and deleting.
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

namespace change {
// Cleans the client, gives a new one its id, and replaces the client of that id or appends it.
// Returns the client as stored; refuses a retainer model without a fee.
Result<Client> save_client(StoreData& data, Client client);
// Removes the clients of this id; refused while any week row names the id.
Status delete_client(StoreData& data, std::string_view client_id);
}  // namespace change

// The operations of DataStore on clients: each applies its change and saves.
class ClientOperations {
 public:
  std::vector<Client> get_clients() const;
  Result<Client> save_client(Client client);
  Status delete_client(std::string_view client_id);

 protected:
  ClientOperations() = default;
};

}  // namespace vellamorth::retainer
