#pragma once

// What the remittance and return tests share: slips filled as a caller fills them, lines laid out
// by hand at the positions of the layouts' tables, and files read and written without the engine.

#include "BolCobranca.h"
#include "BolRemessaRetorno.h"
#include "bol_rotinas.h"
#include "slip_error.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

// Readable values in gtest messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace slip {
inline void PrintTo(const Currency& v, std::ostream* os)
{
    *os << v.units() / 10000.0;
}
} // namespace slip

namespace teste {

using namespace slip;
using namespace Qt::Literals::StringLiterals;

inline QDateTime dia(int ano, int mes, int d)
{
    return QDateTime(QDate(ano, mes, d), QTime(0, 0));
}

inline Currency reais(qint64 centavos)
{
    return Currency::fromCents(centavos);
}

// Message of the SlipError that `acao` raises, or a note that none was raised.
template <typename Acao> QString mensagemDe(Acao acao)
{
    try {
        acao();
    } catch (const SlipError& erro) {
        return erro.message();
    }
    return u"<nenhum erro>"_s;
}

// A line laid out by hand: blanks wherever no field is placed.
class Linha
{
public:
    explicit Linha(int tamanho) : m_texto(tamanho, u' ') {}

    // The value must be exactly as wide as the field: a fixture that shifts a field fails here.
    Linha& em(int de, int ate, const QString& valor)
    {
        EXPECT_EQ(valor.size(), ate - de + 1) << "campo " << de << "-" << ate << ": " << valor.toStdString();
        m_texto.replace(de - 1, ate - de + 1, valor.leftJustified(ate - de + 1, u' ', true));
        return *this;
    }
    Linha& em(int de, int ate, QStringView valor) { return em(de, ate, valor.toString()); }
    Linha& zeros(int de, int ate) { return em(de, ate, QString(ate - de + 1, u'0')); }

    operator QString() const { return m_texto; }

private:
    QString m_texto;
};

// One field of a layout table. BRANCOS and ZEROS stand for a run of the field's width.
struct Campo
{
    int de;
    int ate;
    QString texto;
};
inline const QString BRANCOS = u"\x01"_s;
inline const QString ZEROS = u"\x02"_s;

// Checks a record against its table, which must cover every position from 1 to the record's end.
inline void conferirRegistro(const QString& registro, int tamanho, std::initializer_list<Campo> tabela)
{
    ASSERT_EQ(registro.size(), tamanho);
    int proxima = 1;
    for (const Campo& c : tabela) {
        const int largura = c.ate - c.de + 1;
        EXPECT_EQ(c.de, proxima) << "a tabela não segue em ordem na posição " << proxima;
        const QString esperado = c.texto == BRANCOS ? QString(largura, u' ')
                                 : c.texto == ZEROS ? QString(largura, u'0')
                                                    : c.texto;
        EXPECT_EQ(esperado.size(), largura) << "largura errada na tabela, posições " << c.de << "-" << c.ate;
        EXPECT_EQ(registro.mid(c.de - 1, largura), esperado) << "posições " << c.de << "-" << c.ate;
        proxima = c.ate + 1;
    }
    EXPECT_EQ(proxima, tamanho + 1) << "a tabela não cobre o registro inteiro";
}

// Raw bytes in, lines out: every line must end with CR LF.
inline QStringList lerArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "arquivo ausente: " << caminho.toStdString();
        return {};
    }
    const QByteArray bytes = arquivo.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList linhas = QString::fromLatin1(bytes).split(u"\r\n"_s);
    linhas.removeLast();
    for (const QString& linha : linhas)
        EXPECT_FALSE(linha.contains(u'\r') || linha.contains(u'\n'));
    return linhas;
}

inline void gravarArquivo(const QString& caminho, const QStringList& linhas, const QByteArray& prefixo = {})
{
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(prefixo);
    for (const QString& linha : linhas)
        arquivo.write(linha.toLatin1() + "\r\n");
}

// A beneficiary of the given bank with every field its files use.
inline void preencherCedente(TBolTitulo& t, const QString& banco)
{
    TBolCedente& c = t.Cedente;
    c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    c.NumeroCPFCGC = u"12345678000190"_s;
    c.Nome = u"Transportes Ação Ltda"_s;
    c.CodigoCedente = u"123456"_s;
    c.DigitoCodigoCedente = u"7"_s;
    c.ContaBancaria.Banco.setCodigo(banco);
    c.ContaBancaria.CodigoAgencia = u"1234"_s;
    c.ContaBancaria.DigitoAgencia = u"5"_s;
    c.ContaBancaria.NumeroConta = u"98761"_s;
    c.ContaBancaria.DigitoConta = u"4"_s;
}

// The slip of the position tables: every optional value set.
inline void preencherTitulo(TBolTitulo& t, const QString& banco)
{
    preencherCedente(t, banco);
    t.NossoNumero = u"12345678"_s;
    t.SeuNumero = u"NF-1234"_s;
    t.NumeroDocumento = u"DOC-77"_s;
    t.Carteira = u"12"_s;
    t.DataDocumento = dia(2025, 2, 1);
    t.DataVencimento = dia(2025, 3, 10);
    t.ValorDocumento = reais(123456);
    t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    t.AceiteDocumento = TAceiteDocumento::adSim;
    t.ValorMoraJuros = reais(45);
    t.DataMoraJuros = dia(2025, 3, 11);
    t.ValorDesconto = reais(1000);
    t.DataDesconto = dia(2025, 3, 5);
    t.ValorIOF = reais(12);
    t.ValorAbatimento = reais(550);
    t.DataProtesto = dia(2025, 3, 15);
    t.Instrucoes = {u"Não receber após 30 dias"_s, u"Multa de 2%"_s};
    TBolPessoa& s = t.Sacado;
    s.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    s.NumeroCPFCGC = u"12345678901"_s;
    s.Nome = u"José da Conceição"_s;
    s.Endereco.Rua = u"Rua das Flores"_s;
    s.Endereco.Numero = u"100"_s;
    s.Endereco.Complemento = u"Sala 2"_s;
    s.Endereco.Bairro = u"Centro Histórico"_s;
    s.Endereco.setCEP(u"01310100"_s);
    s.Endereco.Cidade = u"São Paulo"_s;
    s.Endereco.setEstado(u"SP"_s);
}

// Writes the remittance of `titulos` through the collection and gives back its lines as stored.
class Remessa
{
public:
    Remessa() { EXPECT_TRUE(m_pasta.isValid()); }

    QStringList gerar(TBolCobranca& cobranca)
    {
        cobranca.NomeArquivo = m_pasta.filePath(u"remessa.rem"_s);
        EXPECT_TRUE(cobranca.GerarRemessa());
        return lerArquivo(cobranca.NomeArquivo);
    }

    QString caminho(const QString& nome) const { return m_pasta.filePath(nome); }

private:
    QTemporaryDir m_pasta;
};

} // namespace teste
