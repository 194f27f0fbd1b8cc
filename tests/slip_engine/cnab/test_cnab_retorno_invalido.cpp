// Return files that break their layout: each one refused as a whole, naming the line and the field,
// with nothing read from it.

#include "cnab_teste.h"

#include <functional>

using namespace teste;

namespace {

// The bytes of a valid return of bank 341 with two titles, in Windows-1252, lines ended by CR LF.
QList<QByteArray> linhas341()
{
    QList<QByteArray> linhas;
    for (const QString& linha : retornoCom({detalhe341(1), detalhe341(2)}))
        linhas << linha.toLatin1();
    return linhas;
}

QByteArray arquivo(const QList<QByteArray>& linhas)
{
    QByteArray bytes;
    for (const QByteArray& linha : linhas)
        bytes += linha + "\r\n";
    return bytes;
}

// The bytes of a valid CNAB 240 return of bank 104 with one title.
QList<QByteArray> linhas240()
{
    const QStringList retorno = retorno240(
        Linha(240).em(1, 8, u"10400000").em(143, 143, u"2"),
        Linha(240).em(1, 11, u"10400011T01").em(184, 199, u"0000000101012025"),
        {Linha(240).em(1, 8, u"10400013").em(14, 17, u"T 06").zeros(47, 57).zeros(74, 96).zeros(199, 213),
         Linha(240).em(1, 8, u"10400013").em(14, 14, u"U").zeros(18, 92).zeros(108, 153)});
    QList<QByteArray> linhas;
    for (const QString& linha : retorno)
        linhas << linha.toLatin1();
    return linhas;
}

struct Hostil
{
    const char* nome;
    std::function<QByteArray()> bytes;
    int linha;
    const char16_t* campo;
    const char16_t* mensagem;
};

TEST(RetornoInvalido, RecusadoInteiroComLinhaECampo)
{
    const auto com = [](std::function<void(QList<QByteArray>&)> alterar,
                        QList<QByteArray> (*base)() = &linhas341) {
        return [alterar, base] {
            QList<QByteArray> linhas = base();
            alterar(linhas);
            return arquivo(linhas);
        };
    };
    const Hostil casos[] = {
        {"cortado_sem_trailer", com([](auto& l) { l.resize(2); }), 3, u"registro trailer",
         u"Linha 3 (registro trailer): ausente; o arquivo termina na linha 2 com um registro do tipo '1'"},
        {"linha_de_10_MB", com([](auto& l) { l[2] += QByteArray(10 * 1024 * 1024 - 400, ' '); }), 3,
         u"registro", u"Linha 3 (registro): tem 10485760 caracteres; os registros deste layout têm 400"},
        {"bytes_nulos_no_nosso_numero", com([](auto& l) { l[1][65] = '\0'; }), 2, u"Nosso número",
         u"Linha 2, posição 66 (Nosso número): caractere não permitido (U+0000)"},
        {"utf8_sem_marca", com([](auto& l) { l[1].replace(324, 4, "A\xC3\x87\xC3\x83O"); }), 2,
         u"Nome do pagador",
         u"Linha 2, posição 327 (Nome do pagador): caractere não permitido (U+2021); o arquivo parece ser "
         u"UTF-8 "
         u"sem a marca que o identifica"},
        {"vazio", [] { return QByteArray(); }, 1, u"registro header",
         u"O retorno está vazio. Não há dados para processar"},
        {"so_o_cabecalho", com([](auto& l) { l.resize(1); }), 2, u"registro trailer",
         u"Linha 2 (registro trailer): ausente; o arquivo termina na linha 1"},
        {"so_a_marca_de_ordem", [] { return QByteArray("\xEF\xBB\xBF"); }, 1, u"registro header",
         u"O retorno está vazio. Não há dados para processar"},
        {"letras_num_campo_numerico", com([](auto& l) { l[2].replace(152, 13, "00000ABC00000"); }), 3,
         u"Valor do título", u"Linha 3, posições 153-165 (Valor do título): '00000ABC00000' não é um número"},
        {"linha_truncada", com([](auto& l) { l[1].chop(1); }), 2, u"registro",
         u"Linha 2 (registro): tem 399 caracteres; os registros deste layout têm 400"},
        {"trailer_que_nao_conta_o_lido", com([](auto& l) {
             l.removeAt(1);
             l[1].replace(394, 6, "000002");
             l[2].replace(394, 6, "000003");
         }),
         3, u"Quantidade de títulos",
         u"Linha 3, posições 18-25 (Quantidade de títulos): 2 títulos, mas o arquivo traz 1"},
        {"contagem_do_trailer_pela_metade", com([](auto& l) { l[3].replace(17, 8, "    2   "); }), 4,
         u"Quantidade de títulos",
         u"Linha 4, posições 18-25 (Quantidade de títulos): '    2   ' não é um número"},
        // Beyond the ten kinds: the trailer's sum, a record out of its place, a date that does not
        // exist, a second trailer, and the CNAB 240 batch's own counts.
        {"trailer_que_nao_soma_o_lido", com([](auto& l) { l[3].replace(25, 14, "00000000000004"); }), 4,
         u"Valor total dos títulos",
         u"Linha 4, posições 26-39 (Valor total dos títulos): 0,04, mas os títulos somam 0,03"},
        {"registro_fora_de_ordem", com([](auto& l) { l[2].replace(394, 6, "000002"); }), 3,
         u"Número sequencial do registro",
         u"Linha 3, posições 395-400 (Número sequencial do registro): '000002' onde se espera '000003'"},
        {"data_que_nao_existe", com([](auto& l) { l[1].replace(295, 6, "310225"); }), 2, u"Data do crédito",
         u"Linha 2, posições 296-301 (Data do crédito): '310225' não é uma data válida"},
        {"trailer_no_meio", com([](auto& l) { l.insert(2, l[3]); }), 3, u"registro trailer",
         u"Linha 3 (registro trailer): antes do fim do arquivo, na linha 3 de 5"},
        {"lote_240_sem_o_segmento_u", com([](auto& l) { l.removeAt(3); }, &linhas240), 4,
         u"Quantidade de registros do lote",
         u"Linha 4, posições 18-23 (Quantidade de registros do lote): '000004' onde se espera '000003'"},
        {"lote_240_sem_trailer_do_arquivo", com([](auto& l) { l.removeLast(); }, &linhas240), 6,
         u"registro trailer do arquivo",
         u"Linha 6 (registro trailer do arquivo): ausente; o arquivo termina na linha 5 com um registro do "
         u"tipo '5'"},
    };
    QTemporaryDir pasta;
    for (const Hostil& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TBolCobranca cobranca;
        cobranca.Titulos().Add(TBolTitulo());
        cobranca.NomeArquivo = pasta.filePath(QString::fromLatin1(caso.nome));
        QFile arquivo(cobranca.NomeArquivo);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(caso.bytes());
        arquivo.close();
        try {
            cobranca.LerRetorno();
            ADD_FAILURE() << "accepted";
        } catch (const RetornoInvalido& erro) {
            EXPECT_EQ(erro.linha(), caso.linha);
            EXPECT_EQ(erro.campo(), QString::fromUtf16(caso.campo));
            EXPECT_EQ(erro.message(), QString::fromUtf16(caso.mensagem));
        }
        EXPECT_TRUE(cobranca.Titulos().isEmpty()) << "nothing is read from a refused file";
    }
}

// A CNAB 400 trailer whose count of titles or total, or both, the bank left blank.
QList<QByteArray> linhas341TrailerSemContagem()
{
    QList<QByteArray> linhas = linhas341();
    linhas.last().replace(17, 22, QByteArray(22, ' '));
    return linhas;
}

QList<QByteArray> linhas341TrailerSemTotal()
{
    QList<QByteArray> linhas = linhas341();
    linhas.last().replace(25, 14, QByteArray(14, ' '));
    return linhas;
}

// The same files, whole, are read; so are those whose trailer leaves its counts blank (the readers
// take the titles from the details).
TEST(RetornoInvalido, BasesDaTabelaSaoValidas)
{
    QTemporaryDir pasta;
    for (const auto base :
         {&linhas341, &linhas240, &linhas341TrailerSemContagem, &linhas341TrailerSemTotal}) {
        TBolCobranca cobranca;
        cobranca.NomeArquivo = pasta.filePath(u"base.ret"_s);
        QFile arquivoBase(cobranca.NomeArquivo);
        ASSERT_TRUE(arquivoBase.open(QIODevice::WriteOnly));
        arquivoBase.write(arquivo(base()) + "\r\n\r\n"); // blank lines at the end are no record
        arquivoBase.close();
        EXPECT_TRUE(cobranca.LerRetorno());
        EXPECT_EQ(cobranca.Titulos().Count(), base == &linhas240 ? 1 : 2);
    }
}

} // namespace
