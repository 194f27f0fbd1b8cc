#include "standin/services/smtp/smtp_sink.h"

namespace standin {

struct SmtpSink::Estado
{
    quint16 porta = 0;
};

SmtpSink::SmtpSink() : m_estado(std::make_shared<Estado>()) {}
SmtpSink::~SmtpSink() = default;
quint16 SmtpSink::iniciar(quint16 porta) { return m_estado->porta = porta; }
void SmtpSink::parar() {}
quint16 SmtpSink::porta() const { return m_estado->porta; }
QList<SmtpMensagem> SmtpSink::mensagens() const { return {}; }
bool SmtpSink::aguardarMensagens(int, int) const { return false; }
void SmtpSink::limpar() {}

} // namespace standin
