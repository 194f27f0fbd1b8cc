#include "platform/kit/sefaz_simulada.h"

#include "platform/kit/erro_kit.h"

namespace kit::sim {

struct SefazSimulada::Dados
{
    QString arquivo;
};

namespace {
SefazSimulada* emUso = nullptr;
}

void Roteiro::proxima(Componente, const QString&, const QString&, const Resultado&, int) {}
void Roteiro::status(Componente, const QString&, const QString&, const QString&, const QString&, bool) {}
void Roteiro::falharEmail(const QString&, const QString&) {}
void Roteiro::falharImpressao(const QString&, const QString&) {}
void Roteiro::falharTrocaModo(Componente, const QString&) {}
void Roteiro::relogio(const QDateTime&) {}
void Roteiro::limpar() {}

QList<Chamada> Inspecao::diario() const { return {}; }
QStringList Inspecao::tx2Recebidos(Componente) const { return {}; }
QList<Email> Inspecao::caixaSaida() const { return {}; }
QList<Impressao> Inspecao::impressoes() const { return {}; }
QStringList Inspecao::arquivosGravados() const { return {}; }
EstadoDocumento Inspecao::estado(const QString&) const { return {}; }

SefazSimulada::SefazSimulada() : m_dados(std::make_unique<Dados>()), m_roteiro(*this), m_inspecao(*this) {}

SefazSimulada::SefazSimulada(const QString& arquivoEstado) : SefazSimulada()
{
    m_dados->arquivo = arquivoEstado;
}

SefazSimulada::~SefazSimulada() = default;

SefazSimulada& SefazSimulada::atual()
{
    static SefazSimulada processo;
    return emUso ? *emUso : processo;
}

QString SefazSimulada::arquivoEstado() const { return m_dados->arquivo; }
void SefazSimulada::abrirEstado(const QString& arquivo) { m_dados->arquivo = arquivo; }
QDateTime SefazSimulada::agora() const { return QDateTime::currentDateTime(); }

QString SefazSimulada::IncluirCondutorMDFe(const QString&, const QString&, const QString&, const QString&)
{
    throw ErroKit(QStringLiteral("Inclusão de condutor ainda não disponível"));
}

SefazEmUso::SefazEmUso(SefazSimulada& sefaz) : m_anterior(emUso) { emUso = &sefaz; }
SefazEmUso::~SefazEmUso() { emUso = m_anterior; }

} // namespace kit::sim
